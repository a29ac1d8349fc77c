#include "library/check.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "library/docfiles.h"
#include "library/libraryscan.h"
#include "platform/fsops.h"
#include "store/storefile.h"

namespace {

CheckEntry RecordEntry(const LibraryScan& scan, const TCodeOb& record, int level, const std::string& file) {
  CheckEntry entry;
  if (record.IsDocument()) entry.id = record.ID;
  entry.name = record.Mc;
  entry.folder = scan.PathOf(level);
  entry.file = file;
  return entry;
}

CheckEntry DocumentEntry(const LibraryScan& scan, const LibraryScan::Document& doc) {
  return RecordEntry(scan, *doc.record, doc.level, doc.file);
}

CheckEntry OrphanEntry(const std::string& file) {
  CheckEntry entry;
  entry.file = file;
  if (std::optional<DocFileParts> parts = ParseDocFileName(file)) {
    entry.id = parts->id;
    entry.name = parts->name;
  }
  return entry;
}

// Documents carrying an id that others carry too: into sharedFiles when another of
// them names the same file, into duplicateIds when they do not all name one file.
void FindSharedIds(const LibraryScan& scan, CheckReport& report) {
  std::unordered_map<int32_t, int> perId;
  for (const LibraryScan::Document& doc : scan.documents) ++perId[doc.record->ID];
  // Two records name one file only when their ids agree, so a file's count is
  // among the records of one id.
  std::unordered_map<std::string, int> perFile;
  for (const LibraryScan::Document& doc : scan.documents)
    if (perId[doc.record->ID] > 1 && !doc.file.empty()) ++perFile[doc.file];
  for (const LibraryScan::Document& doc : scan.documents) {
    const int carriers = perId[doc.record->ID];
    if (carriers < 2) continue;
    const int namers = doc.file.empty() ? 0 : perFile[doc.file];
    if (namers > 1) report.sharedFiles.push_back(DocumentEntry(scan, doc));
    if (namers < carriers) report.duplicateIds.push_back(DocumentEntry(scan, doc));
  }
}

}  // namespace

bool CheckReport::Sound() const {
  return missing.empty() && orphans.empty() && duplicateIds.empty() && sharedFiles.empty() && !counterBehind &&
         badNames.empty() && !damaged;
}

CheckReport CheckLibrary(const Library& lib, std::optional<size_t> damagedAt) {
  const LibraryScan scan = ScanLibrary(lib);
  CheckReport report;
  report.records = scan.records;
  int32_t maxId = INT32_MIN;
  for (const LibraryScan::Document& doc : scan.documents) {
    maxId = std::max(maxId, doc.record->ID);
    if (doc.file.empty()) {
      report.badNames.push_back(DocumentEntry(scan, doc));
    } else if (!scan.files.count(doc.file)) {
      report.missing.push_back(DocumentEntry(scan, doc));
    }
  }
  for (const auto& [record, level] : scan.badFolderNames)
    report.badNames.push_back(RecordEntry(scan, *record, level, ""));
  for (const std::string& file : OrphanFiles(scan)) report.orphans.push_back(OrphanEntry(file));
  FindSharedIds(scan, report);
  // A counter at 0 is advanced once before it gives an id (AllocDocId).
  const TAttOb* att = lib.Records().GetAttOb();
  report.counterBehind = maxId >= std::max(att ? att->ID : 1, 1);
  if (damagedAt) report.damaged = CheckDamage{scan.records, *damagedAt};
  return report;
}

LibraryRead ReadLibraryTolerant(const std::string& name, const std::string& dataDir) {
  LibraryRead read;
  const std::string file = dataDir + name + ".xxk";
  auto records = std::make_unique<TCodeList>();
  if (!LoadFileTolerant(*records, file, read.damagedAt)) return read;
  read.lib = std::make_unique<Library>(name, dataDir, std::move(records));
  read.lib->SetReadOnly(!MayReplaceFile(file));
  return read;
}
