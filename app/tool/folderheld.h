// The lock of the application folder a file lies in (platform/folderlock.h): a library
// below a folder that a running Varnel holds is written by that Varnel alone, unless
// the command is forced.
#pragma once

#include <string>

// The exit code of a command that refused to write into a held folder.
constexpr int kExitHeld = 4;

// Takes "--force" out of the arguments; whether it was there.
bool TakeForce(int& argc, char** argv);

// Whether a running Varnel (or another holder) holds the application folder the file
// lies in, as MayWriteInto finds it; tells nothing.
bool FolderHeld(const std::string& path);

// Whether the command may write the file: nobody holds the application folder it lies
// in (the folder above its own, however the path spells or links its way there), or
// force. Tells who holds it otherwise.
bool MayWriteInto(const std::string& path, bool force);
