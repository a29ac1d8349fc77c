// The names a library may take in the catalogue: the rule of a name typed by the
// user and of a name taken from a file name.
#pragma once

#include <string>

// The eight characters refused in library names, in this order.
inline const char* const IllegalChars = "\\/:*?<>|";

// True when the name holds at least one of IllegalChars.
bool HasIllegalChar(const std::string& name);

// A library name typed by the user (new library, rename): not blank, none of
// IllegalChars, and usable. Shows the refusal and answers false otherwise.
bool CheckLibraryName(const std::string& name);
// A library name taken from a file name (import, export): usable. Shows the
// refusal and answers false otherwise.
bool CheckLibraryFileName(const std::string& name);
