// Joining this program's catalogue with the version another program wrote into the
// catalogue file meanwhile, so that no library is lost from either.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "library/appfolder.h"
#include "platform/filestamp.h"
#include "store/records.h"

// What the catalogue file held when this program last read or wrote it.
struct CatalogueBase {
  FileStamp stamp;
  std::vector<std::string> names;
  std::string password;
};

// Joins another program's version of the catalogue (theirs) and this program's
// (ours) into ours, both changed since base: their entries but those this program
// removed; this program's new entries on top, with the entries they removed whose
// library file is still there, so that no library is lost from the list; this
// program's login password when it changed it, else theirs.
void MergeCatalogues(const AppFolder& folders, const CatalogueBase& base, TGcList& ours, TGcList& theirs);

// The login password stored in a catalogue list, empty when there is none.
std::string PasswordOf(const TGcList& list);
// The names a catalogue list holds.
std::set<std::string> NamesOf(const TGcList& list);
