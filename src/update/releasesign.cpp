#include "update/releasesign.h"

#include <sys/stat.h>

#include <map>
#include <optional>
#include <vector>

#include "platform/fsops.h"
#include "platform/inifile.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "update/releasekey.h"
#include "update/releaseversion.h"
#include "update/updatelist.h"

namespace {

// The release maker's build marks programs the usual way: the owner may run them.
bool IsProgram(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
}

}  // namespace

bool SignReleaseFolder(const std::string& folder, const std::string& privatePem, std::string& error) {
  const std::string listPath = JoinPath(folder, kUpdateListFile);
  if (!PublicKeyOfPrivatePem(privatePem)) {
    error = "the key is not an Ed25519 private key in PEM form";
    return false;
  }
  IniFile ver;
  ver.Load(JoinPath(folder, kVersionFile));
  const std::string version = TrimBlanks(ver.GetString("SoftAtt", "Ver", ""));
  if (!ParseVersion(version)) {
    error = JoinPath(folder, kVersionFile) + " names no version ([SoftAtt] Ver=V4.3)";
    return false;
  }
  IniFile list;
  if (!list.Load(listPath)) {
    error = "cannot read " + listPath;
    return false;
  }
  list.SetString("SoftAtt", "Ver", version);
  std::vector<std::string> names;
  SplitList(list.GetString("Set", "UpdateFileList", ""), ",", &names);
  std::map<std::string, std::string> hashes;
  for (const std::string& name : names) {
    if (name.empty()) continue;  // an empty entry names no file
    if (!IsNameInsideFolder(name)) {
      error = "\"" + name + "\" is not a name inside the folder; the updater would skip it";
      return false;
    }
    const std::string path = JoinPath(folder, LocalName(name));
    const std::optional<std::string> hash = FileExists(path) ? Sha256HexOfFile(path) : std::nullopt;
    if (!hash) {
      error = "cannot read " + path;
      return false;
    }
    list.SetString("Hash", name, *hash);
    list.SetString("Run", name, IsProgram(path) ? "1" : "0");
    hashes[name] = *hash;
  }
  if (!list.Save(listPath)) {
    error = "cannot write " + listPath;
    return false;
  }
  // The updater reads the list back the same way: every hash must come back intact.
  IniFile check;
  check.Load(listPath);
  for (const auto& [name, hash] : hashes) {
    if (check.GetString("Hash", name, "") != hash) {
      error = "\"" + name +
              "\" cannot be written as a key of [Hash] (blanks at its ends, \"=\", or another "
              "name differing only in letter case)";
      return false;
    }
  }
  std::string bytes;
  std::optional<std::string> signature;
  if (!ReadWholeFile(listPath, bytes) || !(signature = SignMessage(privatePem, bytes))) {
    error = "cannot sign " + listPath;
    return false;
  }
  if (bytes.size() > kListFileMaxBytes) {
    error = listPath + " is larger than the " + std::to_string(kListFileMaxBytes) + " bytes the updater fetches";
    return false;
  }
  std::string writeError;
  if (!WriteFileAtomic(JoinPath(folder, kUpdateSignatureFile), *signature, &writeError)) {
    error = "cannot write " + JoinPath(folder, kUpdateSignatureFile) + ": " + writeError;
    return false;
  }
  return true;
}
