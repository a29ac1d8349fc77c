// The library catalogue: the list of libraries (App().GcList) and the windows that
// work on it as a whole: the ledger TGcTzFrm (ledger.h), the new-library dialog
// TNewGcFrm (newlibrary.h) and the secondary-library picker TFsGcFrm (fspicker.h).
// Their grids show the catalogue through CatalogueGrid (cataloguegrid.h).
//
// This header holds the rules the windows share: the entry of a new library and
// the names a library may take.
#pragma once

#include <string>

#include "library/library.h"
#include "shell/cataloguefile.h"
#include "store/records.h"

// Reads the catalogue file into App().GcList. A catalogue file that is there but
// cannot be read (damaged, a refused or wrong password, an unknown class) is never
// written over: it is kept beside as XxkList.mrv.damaged-DATE, the user is told, and
// the catalogue is rebuilt from the library files of the data folder (name from the
// file name, date from the file's time), so that no library is lost from view.
// What was read is remembered (cataloguefile.h).
void LoadCatalogue();

// Index of the first entry named exactly name, -1 when there is none.
int FindCatalogueEntry(const std::string& name);

// A library name typed by the user (new library, rename): not blank, none of
// IllegalChars, and usable. Shows the refusal and answers false otherwise.
bool CheckLibraryName(const std::string& name);
// A library name taken from a file name (import, export): usable. Shows the
// refusal and answers false otherwise.
bool CheckLibraryFileName(const std::string& name);
