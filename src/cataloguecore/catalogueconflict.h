// A file synchroniser's conflict copy of the catalogue file (library/conflictcopies.h):
// two machines changed the list of libraries while apart, and the synchroniser kept
// one list as XxkList.mrv and the other beside it. Both are joined by library name,
// as MergeCatalogues joins another program's version (Catalogue::MergeConflictCopy).
#pragma once

#include <string>

#include "library/appfolder.h"
#include "store/records.h"

// Joins the copy's list into ours. No common version of the two is known, so a
// library listed on one side only was added there, unless its library file is gone:
// then the other side deleted it (the file went with the synchroniser), and its
// entry goes too. Every other library stays listed, as ours lists it; the copy's
// new entries go on top. The login password is ours, or the copy's when ours has
// none: a password set on either machine stays.
void JoinCatalogueCopy(const AppFolder& folders, TGcList& ours, TGcList& copy);

// The name a joined copy is kept under: the copy's + ".merged", with "-2", "-3" …
// after it when that is taken. No synchroniser's conflict copy is named so, so it
// is not found again.
std::string MergedCopyName(const std::string& copyPath);
