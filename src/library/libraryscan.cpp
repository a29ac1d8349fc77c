#include "library/libraryscan.h"

#include <algorithm>
#include <filesystem>

#include "library/library.h"

namespace fs = std::filesystem;

namespace {

// One listing of the folder: the entry types come with it, so no file is looked at
// one by one.
std::unordered_set<std::string> RegularFiles(const std::string& folder) {
  std::unordered_set<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError)) files.insert(it->path().filename().string());
  }
  return files;
}

}  // namespace

std::string LibraryScan::PathOf(int level) const {
  std::vector<const std::string*> names;
  for (; level >= 0; level = levels[level].parent) names.push_back(&levels[level].record->Mc);
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : " / ") + **it;
  return path;
}

LibraryScan ScanLibrary(const Library& lib) {
  LibraryScan scan;
  const size_t folderLength = lib.Folder().size();
  struct Open {
    const tvrlist* list;
    size_t next;
    int level;
  };
  std::vector<Open> stack{{&lib.Records(), 0, -1}};
  while (!stack.empty()) {
    Open& open = stack.back();
    if (open.next >= open.list->Items().size()) {
      stack.pop_back();
      continue;
    }
    auto* record = dynamic_cast<TCodeOb*>(open.list->Items()[open.next++].get());
    if (!record) continue;
    const int level = open.level;
    ++scan.records;
    if (record->IsDocument()) {
      const std::string path = lib.DocFile(*record);
      scan.documents.push_back({record, level, path.empty() ? path : path.substr(folderLength)});
    } else if (record->Mc.find('/') != std::string::npos) {
      scan.badFolderNames.push_back({record, level});
    }
    if (record->ChildList) {
      scan.levels.push_back({level, record});
      stack.push_back({record->ChildList.get(), 0, static_cast<int>(scan.levels.size()) - 1});
    }
  }
  scan.files = RegularFiles(lib.Folder());
  return scan;
}

std::vector<std::string> OrphanFiles(const LibraryScan& scan) {
  std::unordered_set<std::string> named;
  named.reserve(scan.documents.size());
  for (const LibraryScan::Document& doc : scan.documents) named.insert(doc.file);
  std::vector<std::string> orphans;
  for (const std::string& file : scan.files)
    if (file[0] != '.' && !named.count(file)) orphans.push_back(file);
  std::sort(orphans.begin(), orphans.end());
  return orphans;
}
