#include "library/libraryscan.h"

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <unordered_map>

#include "library/conflictnames.h"
#include "library/docfiles.h"
#include "library/library.h"

namespace fs = std::filesystem;

namespace {

// Calls visit(record, level) for every record, each before its children; a record
// holding a list opens the next level, numbered from 0 in the order they come.
template <class Visit>
void WalkLevels(const Library& lib, Visit visit) {
  struct Open {
    const tvrlist* list;
    size_t next;
    int32_t level;
  };
  std::vector<Open> stack{{&lib.Records(), 0, -1}};
  int32_t levels = 0;
  while (!stack.empty()) {
    Open& open = stack.back();
    if (open.next >= open.list->Items().size()) {
      stack.pop_back();
      continue;
    }
    auto* record = dynamic_cast<TCodeOb*>(open.list->Items()[open.next++].get());
    if (!record) continue;
    const int32_t level = open.level;
    visit(*record, level);
    if (record->ChildList) stack.push_back({record->ChildList.get(), 0, levels++});
  }
}

// The file name a document's name gives (without its folder), empty when it gives none.
std::string FileOf(const TCodeOb& record) { return DocFileBaseName(record.Mc, record.ID, DocExtension(record)); }

}  // namespace

std::vector<std::string> RegularFiles(const std::string& folder) {
  // The entry types come with the listing, so no file is looked at one by one.
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError)) files.push_back(it->path().filename().string());
  }
  return files;
}

std::string FolderPath(const std::vector<ScanLevel>& levels, int32_t level) {
  std::vector<const std::string*> names;
  for (; level >= 0; level = levels[level].parent) names.push_back(&levels[level].record->Mc);
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : " / ") + **it;
  return path;
}

size_t LibraryScan::Carriers(int32_t id) const {
  const auto [first, last] = std::equal_range(ids.begin(), ids.end(), id);
  return static_cast<size_t>(last - first);
}

LibraryScan ScanLibrary(const Library& lib) {
  LibraryScan scan;
  // Each file of the folder, and whether a record names it.
  std::unordered_map<std::string, bool> files;
  for (std::string& file : RegularFiles(lib.Folder())) files.emplace(std::move(file), false);
  const bool hasFolder = !lib.Folder().empty();
  WalkLevels(lib, [&](TCodeOb& record, int32_t level) {
    ++scan.records;
    if (record.ChildList) scan.levels.push_back({level, &record});
    if (!record.IsDocument()) {
      if (record.Mc.find('/') != std::string::npos) scan.badNames.push_back({&record, level});
      return;
    }
    scan.ids.push_back(record.ID);
    scan.maxId = std::max(scan.maxId, record.ID);
    const std::string file = hasFolder ? FileOf(record) : std::string();
    if (file.empty()) {
      scan.badNames.push_back({&record, level});
      return;
    }
    const auto it = files.find(file);
    if (it == files.end())
      scan.missing.push_back({&record, level});
    else
      it->second = true;
  });
  // A synchroniser's conflict copy of a file is no orphan: the history takes it in
  // (conflicthistory.h) or a merge does (librarymerge.h).
  for (auto& [file, named] : files)
    if (!named && file[0] != '.' && !ParseConflictName(file)) scan.orphans.push_back(file);
  std::sort(scan.orphans.begin(), scan.orphans.end());
  std::sort(scan.ids.begin(), scan.ids.end());
  for (auto it = scan.ids.begin(); it != scan.ids.end();) {
    const auto next = std::upper_bound(it, scan.ids.end(), *it);
    if (next - it > 1) scan.sharedIds.push_back(*it);
    it = next;
  }
  return scan;
}

IdCarriers FindCarriers(const Library& lib, const std::vector<int32_t>& ids) {
  IdCarriers found;
  if (ids.empty()) return found;
  WalkLevels(lib, [&](TCodeOb& record, int32_t level) {
    if (record.IsDocument() && std::binary_search(ids.begin(), ids.end(), record.ID))
      found.documents.push_back({&record, level, -1});
  });
  auto& docs = found.documents;
  // Sorted by id and name, a file is a run of one extension within a run of both.
  std::vector<uint32_t> order(docs.size());
  std::iota(order.begin(), order.end(), 0u);
  const auto key = [&docs](uint32_t i) { return std::tie(docs[i].record->ID, docs[i].record->Mc); };
  std::sort(order.begin(), order.end(), [&key](uint32_t a, uint32_t b) { return key(a) < key(b); });
  std::vector<std::pair<std::string, int32_t>> runFiles;  // the extensions of one run and their files
  for (size_t at = 0; at < order.size(); ++at) {
    if (at == 0 || key(order[at]) != key(order[at - 1])) runFiles.clear();
    IdCarriers::Document& doc = docs[order[at]];
    if (FileOf(*doc.record).empty()) continue;
    const std::string ext = DocExtension(*doc.record);
    auto file = std::find_if(runFiles.begin(), runFiles.end(), [&ext](const auto& run) { return run.first == ext; });
    if (file == runFiles.end()) {
      runFiles.emplace_back(ext, static_cast<int32_t>(found.namers.size()));
      found.namers.push_back(0);
      file = runFiles.end() - 1;
    }
    doc.file = file->second;
    ++found.namers[doc.file];
  }
  return found;
}
