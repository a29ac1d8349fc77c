// The catalogue file (XxkList.mrv) as this program last read or wrote it, so that a
// version written meanwhile by another program is noticed before it is written over:
// the user then overwrites it, merges both, or reads it again. Also the new entry.
#pragma once

#include <string>
#include <vector>

#include "platform/filestamp.h"
#include "store/records.h"

// What the catalogue file held when this program last read or wrote it.
struct CatalogueBase {
  FileStamp stamp;
  std::vector<std::string> names;
  std::string password;
};

// Remembers App().GcList as the content of the catalogue file of that stamp.
void RememberCatalogueFile(const FileStamp& stamp);

// A new entry at the top of GcList: the name as given, CreDate now, Id 0.
TGcOb* InsertCatalogueEntry(const std::string& name);

// Joins another program's version of the catalogue (theirs) and this program's
// (ours) into ours, both changed since base: their entries but those this program
// removed; this program's new entries on top, with the entries they removed whose
// library file is still there, so that no library is lost from the list; this
// program's login password when it changed it, else theirs.
void MergeCatalogues(const CatalogueBase& base, TGcList& ours, TGcList& theirs);
