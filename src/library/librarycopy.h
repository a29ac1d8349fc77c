// The open library saved beside its file under another name: when another program
// wrote the library file meanwhile, both versions are kept.
#pragma once

#include <string>

class Library;

enum class CopyOutcome {
  Saved,            // the copy's file and document folder are there
  NotSaved,         // the copy's library file could not be written (LastSaveError says why)
  FolderNotCopied,  // the file is written, its documents not all copied (LastFileError says why)
};

// Writes the library's records as the library copyName of the same data folder and
// copies its document folder (when it has one) to copyName's, so that the copy's
// documents open.
CopyOutcome SaveLibraryCopy(Library& lib, const std::string& copyName);
