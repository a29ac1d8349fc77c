// The check of a library against its document folder. Over the years the two
// drift apart: a file removed by hand or copied in, two records naming one file
// after a drag, an id counter behind the ids in use, a library file cut short by a
// failing disk. The check only reads; the repair (repair.h) mends what it can.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/library.h"
#include "library/libraryscan.h"
#include "library/versionindex.h"

// A record or a file that a finding names, with what applies to it.
struct CheckEntry {
  // A record: its id (documents only), name and the path of the folders above it.
  // A file no record names: the name and id of the record that would name it, when
  // its name has the form of the document file rule.
  std::optional<int32_t> id;
  std::optional<std::string> name;
  std::optional<std::string> folder;  // records only: "财务 / 合同", empty at the top
  std::string file;                   // the file's name, empty when there is none
};

// A library file that could be read only in part.
struct CheckDamage {
  int64_t recordsRead = 0;
  size_t atByte = 0;  // where the damage starts in its data (the uncompressed object stream)
};

// What the check found. Its findings point into the library's records: a report
// serves while the library it checked lives unchanged. A library of millions of
// records may have as many findings, so each is only its record and level, and
// Entry tells it in full when it is shown.
struct CheckReport {
  int64_t records = 0;
  std::vector<ScannedRecord> missing;       // documents whose file is missing
  std::vector<std::string> orphans;         // files of the document folder no record names
  std::vector<ScannedRecord> duplicateIds;  // documents whose id a document with another file carries too
  std::vector<ScannedRecord> sharedFiles;   // documents whose file another record names too
  bool counterBehind = false;               // the id counter is at or below an id in use
  bool counterOutOfRange = false;           // below 0 (it wrapped) or beyond kIdCeiling
  std::vector<ScannedRecord> badNames;      // names that cannot be file names
  std::optional<CheckDamage> damaged;
  // Versions of the documents' history (versionstore.h) whose objects are missing or
  // damaged: told, but the library itself is no less sound for them.
  std::vector<VersionRef> versionsDamaged;

  std::vector<ScanLevel> levels;  // what the findings' folder paths are made of

  bool Sound() const;
  CheckEntry Entry(const ScannedRecord& found) const;
  static CheckEntry Entry(const std::string& orphan);
};

// Checks the records of the library as they stand against its document folder.
// damagedAt: where its file's damage starts, when the records were read from a
// damaged file.
CheckReport CheckLibrary(const Library& lib, std::optional<size_t> damagedAt = std::nullopt);

// A library read from its file as far as it can be (LoadFileTolerant), read-only
// when its file may not be replaced.
struct LibraryRead {
  std::unique_ptr<Library> lib;  // null when there is no file or its password was refused
  std::optional<size_t> damagedAt;
};
// Throws StoreError when not even the file's header can be read.
LibraryRead ReadLibraryTolerant(const std::string& name, const std::string& dataDir);
