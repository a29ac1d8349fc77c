// One walk over a library's records and one listing of its document folder, which
// the check (check.h) reports on and the repair (repair.h) works from. Per record it
// keeps only what a finding needs (an id, or the record and its level when it is
// one), so that a library of millions of records is checked in little more memory
// than its load takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/records.h"

class Library;

// A record that holds a list, as a level of the path to the records below it.
struct ScanLevel {
  int32_t parent;  // index in the levels, -1 at the top
  const TCodeOb* record;
};

// A record a finding names, with the level it is in (-1 at the top).
struct ScannedRecord {
  TCodeOb* record;
  int32_t level;
};

struct LibraryScan {
  int64_t records = 0;
  std::vector<ScanLevel> levels;
  std::vector<int32_t> ids;             // every document's id, sorted
  std::vector<int32_t> sharedIds;       // the ids more than one document carries, sorted
  std::vector<ScannedRecord> missing;   // documents whose file is not in the folder
  std::vector<ScannedRecord> badNames;  // documents whose name gives no file, folders with "/"
  std::vector<std::string> orphans;     // files of the folder no record names, sorted
  int32_t maxId = INT32_MIN;            // of the documents

  // How many documents carry the id.
  size_t Carriers(int32_t id) const;
};

// The names of the records above a record at that level, " / " between them; empty
// at the top.
std::string FolderPath(const std::vector<ScanLevel>& levels, int32_t level);

// Every list in the tree's top-down order. Hidden files of the folder (the recycle
// bin, the temporary files of saves) are never orphans.
LibraryScan ScanLibrary(const Library& lib);

// The documents that carry one of the ids, in the tree's order, with which of them
// name one file: two documents name one file when their ids, names and extensions
// agree.
struct IdCarriers {
  struct Document {
    TCodeOb* record;
    int32_t level;  // as ScanLibrary numbers the levels
    int32_t file;   // index in namers, -1 when its name gives no file
  };
  std::vector<Document> documents;
  std::vector<int32_t> namers;  // for each file, how many of the documents name it
};
// ids sorted.
IdCarriers FindCarriers(const Library& lib, const std::vector<int32_t>& ids);

// The names of the regular files of a folder (dot-files too), listed once.
std::vector<std::string> RegularFiles(const std::string& folder);
