/*
 * Reads a data folder's catalogue file or, when that file is unreadable, rebuilds the list from
 * the library files lying in the folder. A missing file gives an empty list, with no rebuild.
 */
#include "cataloguecore/catalogueread.h"

#include <sys/stat.h>
#include <algorithm>
#include <utility>
#include <vector>

#include "cataloguecore/cataloguedates.h"
#include "library/appfolder.h"
#include "library/library.h"
#include "platform/fsops.h"
#include "store/storefile.h"

std::unique_ptr<TGcList> CatalogueFromLibraryFiles(const std::string& dataDir) {
  std::vector<std::pair<std::string, double>> found;
  for (const std::string& file : FolderEntries(dataDir)) {
    // The suffix match is case-sensitive and needs a name before it: "a.xxk" gives "a", while
    // ".xxk" alone is skipped.
    if (file.size() <= 4 || file.compare(file.size() - 4, 4, ".xxk") != 0) continue;
    const std::string name = file.substr(0, file.size() - 4);
    struct stat about {};
    // Keeps only regular files with usable names; links, folders and files that stat rejects are
    // left out.
    if (!UsableLibraryName(name) || stat((dataDir + file).c_str(), &about) != 0 || !S_ISREG(about.st_mode)) continue;
    found.emplace_back(name, CreDateOfTime(about.st_mtime));
  }
  // Pairs are sorted by name, then by date, so the rebuilt list is alphabetical.
  std::sort(found.begin(), found.end());
  auto list = std::make_unique<TGcList>();
  for (const auto& [name, date] : found) {
    auto entry = std::make_unique<TGcOb>();
    entry->Mc = name;
    entry->CreDate = date;
    list->AddOb(std::move(entry));
  }
  return list;
}

CatalogueRead ReadCatalogue(const std::string& dataDir) {
  CatalogueRead read;
  read.list = std::make_unique<TGcList>();
  const std::string file = dataDir + kCatalogueFile;
  // Stamped before reading: a change made while it is read counts as a change.
  read.stamp = StampOf(file);
  if (!FileExists(file)) return read;
  try {
    if (LoadFile(*read.list, file, false)) return read;
    read.damage = "密码不正确或未输入";
  } catch (const std::exception& error) {
    read.damage = error.what();
  }
  read.list = CatalogueFromLibraryFiles(dataDir);
  return read;
}
