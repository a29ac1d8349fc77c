// The library as it was at a moment of its history: the tree of a saved version of
// the library file (versioncapture.h keeps one before each save replaces the file)
// and each of its documents with the content it held then, taken from the document's
// own history. Version k of the library file was captured when a save replaced it,
// so its moment is that version's time: the tree it holds stood until then, and each
// document held its newest version captured no later.
//
// A document's history may lack that content: thinning lets versions go, and a
// document may have had no history yet. The moment then gives the nearest older
// version, or, with none that old, what there is (the present file, else the oldest
// version), and says so (MomentReport).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/versionindex.h"
#include "store/records.h"

class Library;

// How the documents of a moment came out, by their names in the tree ("财务/合同").
struct MomentReport {
  std::vector<std::string> older;  // got the nearest older version: the one of the moment was let go
  std::vector<std::string> later;  // no version that old: kept what there is now, or got the oldest one
  std::vector<std::string> none;   // no content at all: the document stands without its file
};

// Version k of the library file, read into a tree of records. Null, with why, when
// there is no such version or it cannot be read.
std::unique_ptr<TCodeList> LibraryAt(Library& lib, int32_t k, std::string& why);

// Puts the library back as it was at version k of its file: the tree, and every
// document's file. The present is kept first: unsaved changes are saved, every
// document's file is captured, and the save of the moment's tree keeps the present
// library file as a version, so a restore can itself be restored away. Documents of
// the present that the moment lacks lose their files (their content stays in the
// history); the counter of ids never goes back, so a new document never takes up an
// id that has a history. The undo history ends here. False, with why, when nothing
// changed: the library is read-only, the version cannot be read, a document's
// content cannot be written or the library not saved.
bool RestoreLibraryTo(Library& lib, int32_t k, MomentReport& report, std::string& why);

// Writes the moment as a new library of that name in dataDir: its file and its
// document folder, which must not exist yet. The library it came from is untouched.
bool WriteLibraryAt(Library& lib, int32_t k, const std::string& dataDir, const std::string& name, MomentReport& report,
                    std::string& why);
