// The open library saved beside its file under another name: when another program
// wrote the library file meanwhile, both versions are kept.
#pragma once

#include <string>

class Library;

// Writes the library's records as the library copyName of the same data folder and
// copies its document folder to copyName's, so that the copy's documents open. False
// when the library file of the copy could not be written (LastSaveError says why).
bool SaveLibraryCopy(Library& lib, const std::string& copyName);
