// The update check behind the main window's update button.
#pragma once

#include <functional>
#include <string>

class TDownFile;

// The two programs, side by side in the application folder.
inline const char* const kUpdaterProgram = "Update";
inline const char* const kManagerProgram = "Varnel";

// Fetches the version file into the application folder appDir with the downloader
// downFile, compares it with the running version, fetches the update list and starts
// the updater; closeMainWindow closes Varnel the normal way. Both fetches stop past
// kListFileMaxBytes, leaving the file fetched before. A failed fetch is told and
// ends the check; a cancelled one ends it without a word.
void CheckForUpdate(const std::string& appDir, TDownFile& downFile, const std::function<void()>& closeMainWindow);
