// What one user prefers in the windows, whichever application folder runs: kept in
// $XDG_CONFIG_HOME/Pellico/Varnel.ini (by default ~/.config/Pellico/Varnel.ini),
// apart from the folder's own settings (Pirel.ini), which every user of a shared
// folder shares.
#pragma once

#include <string>

std::string UserPrefsFile();
// def when the file or the key is missing.
long long UserPref(const std::string& section, const std::string& key, long long def);
// False when the file could not be written (the preference is then only lost).
bool SetUserPref(const std::string& section, const std::string& key, long long value);
