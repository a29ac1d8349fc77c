// Who uses this machine, for the about box: the registered user is the full name
// of the password database entry (the GECOS field up to its first comma), the
// company is unknown on this platform.
#pragma once

#include <string>

// Empty when there is no full name.
std::string RegisteredUserName();
// Empty: the platform keeps no company.
std::string RegisteredCompany();
// The GECOS field's first part: "Li Lei,,," gives "Li Lei".
std::string FullNameFromGecos(const std::string& gecos);
