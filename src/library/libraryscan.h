// One walk over a library's records and one listing of its document folder, which
// the check (check.h) reports on and the repair (repair.h) works from.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "store/records.h"

class Library;

struct LibraryScan {
  // A record that holds a list, as a level of the path to the records below it.
  struct Level {
    int parent;  // index in levels, -1 at the top
    const TCodeOb* record;
  };
  struct Document {
    TCodeOb* record;
    int level;         // the level it is in, -1 at the top
    std::string file;  // its file's name, empty when its name gives none
  };

  int64_t records = 0;
  std::vector<Level> levels;
  std::vector<Document> documents;                             // in the tree's top-down order
  std::vector<std::pair<const TCodeOb*, int>> badFolderNames;  // folders with "/" and their levels
  // The names of the regular files of the document folder (dot-files too).
  std::unordered_set<std::string> files;

  // The names of the records above a record at that level, " / " between them;
  // empty at the top.
  std::string PathOf(int level) const;
};

LibraryScan ScanLibrary(const Library& lib);

// The files of the document folder that no record names, sorted; hidden entries
// (the recycle bin, the temporary files of saves) are none of them.
std::vector<std::string> OrphanFiles(const LibraryScan& scan);
