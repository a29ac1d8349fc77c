/*
 * Runs arbitrary bytes through the update list's INI parsing and checks two things: each name
 * FillUpdateLists treats as inside the folder keeps its local name inside, and no version string
 * counts as newer than itself. Bytes the INI parser refuses pass unchecked.
 */
#include "updatelistcheck.h"

#include <vector>

#include "platform/inifile.h"
#include "update/releaseversion.h"
#include "update/updatelist.h"

namespace {

// A name below the folder has no part that climbs out of it or starts at the root.
bool StaysInside(const std::string& local) {
  if (local.empty() || local[0] == '/') return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = local.find('/', start);
    const std::string part = local.substr(start, slash - start);
    // Empty parts, from "a//b" or a trailing slash, fail just as "." and ".." do, so "a/b" passes
    // and "a/../b" fails.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

std::string CheckUpdateListBytes(std::string_view bytes) {
  IniFile list;
  if (!list.LoadText(std::string(bytes))) return "";
  std::vector<std::string> deleteList, updateList;
  FillUpdateLists(list, deleteList, updateList);
  for (const std::vector<std::string>* names : {&deleteList, &updateList})
    for (const std::string& name : *names) {
      if (!IsNameInsideFolder(name)) continue;
      if (!StaysInside(LocalName(name))) return "accepted a name that leaves the folder: " + name;
      list.GetString("Hash", name, "");
      list.GetString("Run", name, "");
    }
  const std::string version = list.GetString("SoftAtt", "Ver", "");
  ParseVersion(version);
  if (IsNewerVersion(version, version)) return "a version newer than itself: " + version;
  return "";
}
