// What the workspace's document commands share beside the window.
#pragma once

#include <string>

// Opens a file in the desktop's program for its type (ext, as ".doc", names the kind
// of document it is); when none opens it, says so and how to get one.
bool OpenInItsProgram(const std::string& file, const std::string& ext);
