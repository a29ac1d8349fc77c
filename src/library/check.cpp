/*
 * Checks a library's records against its document folder, and reads a library file as far as it
 * can be read. CheckLibrary scans the records once (ScanLibrary), moves the scan's findings into
 * the report, and adds the shared-id split, the id counter tests, the damage point and the check
 * of the history's versions. The report's Entry functions turn a compact finding, or an orphan
 * file's name, into the fields shown to the user. ReadLibraryTolerant builds a Library only when
 * the tolerant load succeeds.
 */
#include "library/check.h"

#include <algorithm>

#include "library/docfiles.h"
#include "library/versionstore.h"
#include "platform/fsops.h"
#include "store/storefile.h"

namespace {

// Documents carrying an id that others carry too: into sharedFiles when another of
// them names the same file, into duplicateIds when they do not all name one file.
void FindSharedIds(const Library& lib, const LibraryScan& scan, CheckReport& report) {
  const IdCarriers carriers = FindCarriers(lib, scan.sharedIds);
  for (const IdCarriers::Document& doc : carriers.documents) {
    // Example: three documents carry id 7, and two of them name file X. For each of those two,
    // count is 3 and namers is 2, so each goes into sharedFiles and into duplicateIds. The third
    // names its own file (namers 1), so it goes into duplicateIds only. A negative file index
    // counts as no namer.
    const size_t count = scan.Carriers(doc.record->ID);
    const size_t namers = doc.file < 0 ? 0 : static_cast<size_t>(carriers.namers[doc.file]);
    if (namers > 1) report.sharedFiles.push_back({doc.record, doc.level});
    if (namers < count) report.duplicateIds.push_back({doc.record, doc.level});
  }
}

}  // namespace

bool CheckReport::Sound() const {
  return missing.empty() && orphans.empty() && duplicateIds.empty() && sharedFiles.empty() && !counterBehind &&
         !counterOutOfRange && badNames.empty() && !damaged;
}

CheckEntry CheckReport::Entry(const ScannedRecord& found) const {
  const TCodeOb& record = *found.record;
  CheckEntry entry;
  entry.name = record.Mc;
  entry.folder = FolderPath(levels, found.level);
  if (record.IsDocument()) {
    entry.id = record.ID;
    entry.file = DocFileBaseName(record.Mc, record.ID, DocExtension(record));
  }
  return entry;
}

CheckEntry CheckReport::Entry(const std::string& orphan) {
  CheckEntry entry;
  entry.file = orphan;
  if (std::optional<DocFileParts> parts = ParseDocFileName(orphan)) {
    entry.id = parts->id;
    entry.name = parts->name;
  }
  return entry;
}

CheckReport CheckLibrary(const Library& lib, std::optional<size_t> damagedAt) {
  LibraryScan scan = ScanLibrary(lib);
  CheckReport report;
  report.records = scan.records;
  FindSharedIds(lib, scan, report);
  const int32_t counter = CounterOf(lib.Records());
  // std::max keeps an empty library from being flagged: with a counter of 0 and a maxId of 0, the
  // test is 0 >= 1, which is false. With a maxId of 5 and a counter of 5, it is flagged.
  report.counterBehind = scan.maxId >= std::max(counter, 1);
  report.counterOutOfRange = counter < 0 || counter > kIdCeiling;
  if (damagedAt) report.damaged = CheckDamage{scan.records, *damagedAt};
  report.missing = std::move(scan.missing);
  report.badNames = std::move(scan.badNames);
  report.orphans = std::move(scan.orphans);
  report.levels = std::move(scan.levels);
  // The open history may hold versions its disk writer has not written yet.
  const VersionStore* open = lib.VersionsIfMade();
  report.versionsDamaged = open ? open->Check() : VersionStore(lib.Folder()).Check();
  return report;
}

LibraryRead ReadLibraryTolerant(const std::string& name, const std::string& dataDir) {
  LibraryRead read;
  const std::string file = dataDir + name + ".xxk";
  auto records = std::make_unique<TCodeList>();
  // A failed load returns with a null lib, and damagedAt is whatever LoadFileTolerant left in it.
  if (!LoadFileTolerant(*records, file, read.damagedAt)) return read;
  read.lib = std::make_unique<Library>(name, dataDir, std::move(records));
  read.lib->SetReadOnly(!MayReplaceFile(file));
  return read;
}
