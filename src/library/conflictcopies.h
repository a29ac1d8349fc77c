// The conflict copies a file synchroniser left in a data folder (their names:
// conflictnames.h) when two machines changed one file while apart: copies of the
// catalogue XxkList.mrv and of library files NAME.xxk in the data folder, of
// documents in each library's document folder NAME/, and of the history's index
// NAME/.版本/index.json. The recycle bin .回收站 is not looked into, nor the
// history's objects, which are named by their content and never collide. What each
// becomes is another's: a library's in the three-way merge of library files, the
// catalogue's in catalogueconflict.h, a document's and the history index's in
// conflicthistory.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "library/conflictnames.h"

struct ConflictCopy {
  enum class Kind { Catalogue, Library, History, Document };
  std::string library;  // empty for the catalogue
  Kind kind = Kind::Document;
  std::string copy;      // the copy's path
  std::string original;  // the path of the file it is a copy of, there or not
  ConflictName name;     // what the copy's name says

  bool operator==(const ConflictCopy&) const = default;
};

// "catalogue", "library", "history", "document".
const char* ConflictKindName(ConflictCopy::Kind kind);

// Every conflict copy of the data folder (ending in "/"): the catalogue's first,
// then library by library, by name, its file's, its history index's and its
// documents', each by the copy's name. A document's copy is one whose original is
// named as a document's file (NAME_ID.EXT, docfiles.h). The libraries looked at are
// those whose library file, or a copy of it, is in the data folder. Nothing when the
// data folder cannot be read.
std::optional<std::vector<ConflictCopy>> FindConflictCopies(const std::string& dataDir);

// Those of the data folder alone: the catalogue's and the library files', without
// looking into any document folder (a look cheap enough for every activation).
std::optional<std::vector<ConflictCopy>> FindDataFolderConflictCopies(const std::string& dataDir);

// Those of one library: its file's, its history index's and its documents'.
std::vector<ConflictCopy> FindLibraryConflictCopies(const std::string& dataDir, const std::string& name);
