// The update check behind the main window's update button.
#pragma once

#include <functional>

// Fetches the version file, compares it with the running version, fetches the
// update list and starts the updater; closeMainWindow closes Varnel the normal way.
void RunUpdateCheck(const std::function<void()>& closeMainWindow);
