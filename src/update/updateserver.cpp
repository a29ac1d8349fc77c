/*
 * Works out where updates come from, which key checks them and which version counts as installed,
 * all from the [Update] section of the application folder's settings file. Each setting falls back
 * to a built-in value when it is empty. Every lookup reloads that file through UpdateSetting, so
 * the functions share no state and can be called in any order. ServerFileAddress builds on
 * UpdateServerBase, and WriteSettingsWithInstalledVersion writes a copy of the same settings with
 * only Installed replaced.
 */
#include "update/updateserver.h"

#include <curl/curl.h>

#include "platform/fsops.h"
#include "platform/inifile.h"
#include "platform/text.h"
#include "update/releasekey.h"
#include "update/releaseversion.h"

namespace {

// The project's own server and release key. The key's pair is kept by the release
// maker, never in the sources; its public half is also in assets/release-public-key.txt.
const char* const kDefaultServer = "https://update.pellico.org";
const char* const kBuiltInPublicKey = PELLICO_RELEASE_PUBLIC_KEY;
const char* const kInstalledKey = "Installed";

// Reads the file again on every call; a file without the key yields def.
std::string UpdateSetting(const std::string& appDir, const char* key, const std::string& def) {
  IniFile ini;
  ini.Load(JoinPath(appDir, kSettingsFile));
  return ini.GetString("Update", key, def);
}

std::string PercentEncode(const std::string& part) {
  // A null result means the escape failed; the part is then used as it is.
  char* escaped = curl_easy_escape(nullptr, part.data(), static_cast<int>(part.size()));
  if (!escaped) return part;
  std::string out(escaped);
  curl_free(escaped);
  return out;
}

}  // namespace

std::string UpdateServerBase(const std::string& appDir) {
  std::string base = UpdateSetting(appDir, "Server", "");
  if (base.empty()) base = kDefaultServer;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string ServerFileAddress(const std::string& appDir, const std::string& name) {
  std::string address = UpdateServerBase(appDir) + kServerFolder;
  std::string part;
  // Each separator ends a part: "a b\c.txt" becomes "a%20b/c.txt" below the folder. A trailing
  // separator leaves an empty last part, so the address ends in "/".
  for (char c : name) {
    if (c == '/' || c == '\\') {
      address += PercentEncode(part) + "/";
      part.clear();
    } else {
      part += c;
    }
  }
  return address + PercentEncode(part);
}

std::optional<std::string> ReleasePublicKey(const std::string& appDir) {
  const std::string text = UpdateSetting(appDir, "PublicKey", "");
  std::optional<std::string> raw = Base64Decode(text.empty() ? kBuiltInPublicKey : text);
  // A PublicKey setting that fails to decode or is the wrong length gives nothing; it never falls
  // back to the built-in key.
  if (!raw || raw->size() != kEd25519PublicKeyBytes) return std::nullopt;
  return raw;
}

std::string InstalledVersion(const std::string& appDir) {
  const std::string recorded = UpdateSetting(appDir, kInstalledKey, "");
  // The recorded version is trimmed only when it wins; otherwise the running version is returned.
  return IsNewerVersion(recorded, kRunningVersion) ? TrimBlanks(recorded) : kRunningVersion;
}

bool WriteSettingsWithInstalledVersion(const std::string& appDir, const std::string& version, const std::string& path) {
  IniFile ini;
  ini.Load(JoinPath(appDir, kSettingsFile));  // a missing file starts empty
  ini.SetString("Update", kInstalledKey, version);
  return ini.Save(path);
}
