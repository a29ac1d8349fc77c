// A library file named on the command line, LIBFILE: NAME.xxk beside its document
// folder NAME. Shared by the commands that open a library through the core.
#pragma once

#include <functional>
#include <string>

inline constexpr int kExitFailed = 1;
inline constexpr int kExitRefused = 2;

// Tells the message on standard error; kExitFailed.
int Complain(const std::string& message);
// Tells that the library was not opened without its password; kExitRefused.
int Refused(const std::string& path);

// Whether the path may name a file that the command writes: any file but a library
// file NAME.xxk whose NAME no library may have (UsableLibraryName, the ledger's rule
// for names read from files). Tells why not.
bool LibraryNameAllowed(const std::string& path);

// Runs the command on the library file at path with the password read from standard
// input. Tells what stopped it (not a library file, a name no library may have, no
// such file, a damaged file) and answers the exit code.
int OnLibrary(const std::string& path,
              const std::function<int(const std::string& name, const std::string& dataDir)>& run);
