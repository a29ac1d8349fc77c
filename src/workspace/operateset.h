// The library settings dialog TOperateSetFrm and its entry point.
#pragma once

#include <string>

// True when the dialog ended with OK and AutoSaveTime was written to the file.
// Shows nothing and answers false when the settings file does not exist.
bool EditOperateSet(const std::string& path, const std::string& section);
