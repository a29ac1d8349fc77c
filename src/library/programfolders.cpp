/*
 * Decides between portable and installed from whether the program folder is writable and holds a
 * data folder, then derives the resource and data folders. PrepareDataFolder then fills an
 * installed data folder without overwriting anything the user already has.
 */
#include "library/programfolders.h"

#include <cstdlib>

#include "library/appfolder.h"
#include "platform/fsops.h"

namespace {

// Below an installed program folder <prefix>/lib/pellico/: <prefix>/share/pellico/.
const char* const kSharedResources = "../../share/pellico/";
const char* const kDataHomeFolder = "Pellico/";

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// For example, a relative XDG value "data" with HOME "/home/u" gives "/home/u/.local/share/". An
// unset or empty HOME falls back to "/tmp".
std::string DataHome(const char* xdgDataHome, const char* home) {
  // The XDG rule: a relative or empty value is to be ignored.
  if (xdgDataHome && xdgDataHome[0] == '/') return WithSlash(xdgDataHome);
  return WithSlash(std::string(home && home[0] ? home : "/tmp")) + ".local/share/";
}

// Copies every file of the folder from into the folder to that to does not have yet.
bool CopyMissingFiles(const std::string& from, const std::string& to) {
  for (const std::string& name : FolderEntries(from)) {
    const std::string source = JoinPath(from, name);
    const std::string target = JoinPath(to, name);
    // A target that already exists is left as it is, and the copying stops at the first copy that
    // fails.
    if (FileExists(source) && !FileExists(target) && !CopyFileReplace(source, target)) return false;
  }
  return true;
}

}  // namespace

ProgramFolders ChooseProgramFolders(const std::string& programDir, bool programDirWritable, const char* xdgDataHome,
                                    const char* home) {
  ProgramFolders folders;
  folders.programDir = WithSlash(programDir);
  // Either condition alone makes the program count as installed. A portable copy keeps resources
  // and data in its own folder.
  folders.installed = !programDirWritable || !FolderExists(folders.programDir + kDataFolder);
  if (!folders.installed) {
    folders.resourceDir = folders.dataDir = folders.programDir;
    return folders;
  }
  const std::string shared = folders.programDir + kSharedResources;
  // When the shared folder is absent, the resources come from the program folder itself.
  folders.resourceDir = FolderExists(shared) ? shared : folders.programDir;
  folders.dataDir = DataHome(xdgDataHome, home) + kDataHomeFolder;
  return folders;
}

ProgramFolders LocateProgramFolders() {
  const std::string programDir = ExecutableDir();
  // Writability is tested on the data folder's path inside the program folder, not on the program
  // folder.
  return ChooseProgramFolders(programDir, MayReplaceFile(programDir + kDataFolder), std::getenv("XDG_DATA_HOME"),
                              std::getenv("HOME"));
}

bool PrepareDataFolder(const ProgramFolders& folders, std::string* error) {
  if (!folders.installed) return true;
  const AppFolder data{folders.dataDir};
  // The folders are made in this order, and the first one that cannot be made is named in the
  // error.
  for (const char* folder : {kDataFolder, kBackupFolder, kTimedBackupFolder, kExportFolder, kSysFolder}) {
    if (!CreateFolder(data.dir + folder)) {
      if (error) *error = "无法建立文件夹 " + data.dir + folder;
      return false;
    }
  }
  const std::string templates = folders.resourceDir + kSysFolder;
  const std::string settings = folders.resourceDir + kSettingsFile;
  if (!CopyMissingFiles(templates, data.dir + kSysFolder) ||
      (FileExists(settings) && !FileExists(data.SettingsFile()) && !CopyFileReplace(settings, data.SettingsFile()))) {
    if (error) *error = "无法把模板和设置复制到 " + data.dir;
    return false;
  }
  return true;
}
