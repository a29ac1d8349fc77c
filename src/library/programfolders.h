// Where a program finds what it ships and where it keeps the user's data. A copy of
// the application folder that is writable and holds its own data folder is portable:
// everything lives below it. An installed program (a folder it may not write, or one
// without a data folder, such as /usr/lib/pellico) ships its help and templates in
// share/pellico beside its program folder and keeps the user's libraries, settings
// and backups in $XDG_DATA_HOME/Pellico (by default ~/.local/share/Pellico), laid
// out as a portable folder is.
#pragma once

#include <string>

struct ProgramFolders {
  std::string programDir;   // the executables
  std::string resourceDir;  // help, templates and default settings as shipped
  std::string dataDir;      // the application folder of the user's data
  bool installed = false;
};

// programDir ends in "/". programDirWritable says whether this process may write
// there; xdgDataHome and home are the environment's values (null when unset).
ProgramFolders ChooseProgramFolders(const std::string& programDir, bool programDirWritable, const char* xdgDataHome,
                                    const char* home);

// ChooseProgramFolders for the running executable and this process's environment.
ProgramFolders LocateProgramFolders();

// Makes an installed program's data folder ready: the data folders, and the
// templates and settings file copied from the resources where missing (the user's
// own are never overwritten). False, with the reason in error, when the folder
// cannot be made. A portable folder is left as it is.
bool PrepareDataFolder(const ProgramFolders& folders, std::string* error);
