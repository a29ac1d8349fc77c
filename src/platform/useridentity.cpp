/*
 * Returns the current user's full name from the password database entry; the company is always
 * empty.
 */
#include "platform/useridentity.h"

#include <pwd.h>
#include <unistd.h>

std::string FullNameFromGecos(const std::string& gecos) { return gecos.substr(0, gecos.find(',')); }

std::string RegisteredUserName() {
  const passwd* pw = getpwuid(getuid());
  if (!pw || !pw->pw_gecos) return {};
  return FullNameFromGecos(pw->pw_gecos);
}

std::string RegisteredCompany() { return {}; }
