// Saving the open library without writing over what another program wrote: before
// the library file is written it must still be the file the library read; when it
// is not, the user chooses to write over it, to save this version beside it as a
// copy, or to drop this version and read the file again.
#pragma once

#include <string>

class Library;

enum class SaveOutcome {
  Saved,           // the library file holds the library
  Failed,          // told to the user; nothing changed
  SavedAsCopy,     // written as a new library beside it, listed in the catalogue
  ChangesDropped,  // the user chose to read the other program's file again
  NotWritten,      // a read-only library is never written
};

// copyName: the copy's name after SavedAsCopy.
SaveOutcome SaveOpenLibrary(Library& lib, std::string* copyName = nullptr);

// The name of a copy of library NAME: "NAME (2)", else the next number that no
// library file, document folder or catalogue entry uses; empty when none is usable.
std::string FreeCopyName(const std::string& name);
