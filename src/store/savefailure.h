// Telling the user that a store file could not be written.
#pragma once

#include <string>

// Shows what was being saved, with the path and the reason of the last failed
// SaveFile (LastSaveError), in an error box.
void TellSaveFailure(const std::string& what);
