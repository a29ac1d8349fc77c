/*
 * Reads the workspace's backup settings and runs the timed backup. LoadConfig turns the configured
 * minutes into a QTimer interval, and each tick calls TimedBackup. TimedBackup saves the current
 * code list to a .xxk file in the timed-backup folder, then mirrors the library's folder tree
 * beside it. The mirror recurses into subfolders and copies only regular files whose size or
 * modification time differ from the existing copy. Links and special files are skipped.
 */
#include "workspace/backup.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QTimer>
#include <algorithm>
#include <climits>
#include <filesystem>

#include "platform/fsops.h"
#include "platform/inifile.h"
#include "shell/appstate.h"
#include "store/storefile.h"
#include "workspace/workspacewindow.h"

namespace fs = std::filesystem;

namespace {

// Keeps an oversized setting within int: 3000000000 becomes INT_MAX rather than wrapping.
int SaturateToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Copies one regular file over target (a link standing there is removed first, never
// written through) and stamps the copy with the source's times.
void CopyWithTimes(const fs::path& from, const struct stat& fromStat, const fs::path& to) {
  std::error_code e;
  // A link standing at the target is removed, so copy_file replaces the link itself rather than
  // the file it points to.
  if (fs::is_symlink(fs::symlink_status(to, e))) fs::remove(to, e);
  // On failure the times are not stamped, so the next backup still sees a difference and copies
  // again.
  if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, e) || e) return;
  // Giving the copy the source's modification time lets the next run's size-and-time check treat
  // it as unchanged.
  const struct timespec times[2] = {fromStat.st_atim, fromStat.st_mtim};
  ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

WorkspaceSettings ReadWorkspaceSettings(const std::string& settingsPath) {
  IniFile ini;
  ini.Load(settingsPath);
  WorkspaceSettings s;
  // Defaults: 0 minutes, meaning no timed backup, and mode 1.
  s.autoSaveMinutes = SaturateToInt(ini.GetInt("Config", "AutoSaveTime", 0));
  s.delOrgMode = SaturateToInt(ini.GetInt("Config", "IsDelOrgNode", 1));
  return s;
}

int BackupIntervalMs(long long minutes) {
  // Zero or negative minutes return 0, and LoadConfig then leaves the timer stopped.
  if (minutes <= 0) return 0;
  constexpr long long kMsPerMinute = 60000;
  // INT_MAX / 60000 is 35791, so 35792 minutes or more give INT_MAX. For example, 5 minutes gives
  // 300000.
  if (minutes > INT_MAX / kMsPerMinute) return INT_MAX;
  return static_cast<int>(minutes * kMsPerMinute);
}

bool BackupFolderTree(const std::string& source, const std::string& target) {
  if (source.empty()) return false;
  std::error_code ec;
  const fs::path src(source);
  // symlink_status means a source that is itself a link to a folder is refused, not followed.
  if (!fs::is_directory(fs::symlink_status(src, ec))) return false;
  fs::directory_iterator it(src, ec);
  if (ec) return false;
  const fs::path dst(target);
  fs::create_directories(dst, ec);
  for (const fs::directory_entry& entry : it) {
    struct stat from {};
    // lstat reports a link as a link rather than as its target; entries that cannot be read are
    // skipped.
    if (::lstat(entry.path().c_str(), &from) != 0) continue;
    const fs::path to = dst / entry.path().filename();
    if (S_ISDIR(from.st_mode)) {
      std::error_code e;
      fs::create_directories(to, e);
      // The subfolder's result is ignored, so one unreadable subfolder does not stop the rest.
      BackupFolderTree(entry.path().string(), to.string());
    } else if (S_ISREG(from.st_mode)) {
      struct stat copy {};
      // Both size and modification time, down to nanoseconds, must match the source for the copy
      // to be skipped.
      const bool unchanged = ::lstat(to.c_str(), &copy) == 0 && S_ISREG(copy.st_mode) &&
                             copy.st_size == from.st_size && SameTime(copy.st_mtim, from.st_mtim);
      if (!unchanged) CopyWithTimes(entry.path(), from, to);
    }
    // Links and special files are not copied: they could lead out of the tree.
  }
  // Returns true once the folder could be listed, even if single copies failed.
  return true;
}

void TimedBackup() {
  AppState& app = App();
  // With no current object or code list, a tick does nothing.
  if (!app.CurGcOb || !app.CurCodeList) return;
  const std::string backupDir = app.AppDir + kTimedBackupFolder + "/";
  const std::string name = app.CurGcOb->Mc + "bak";
  // The installation provides the folder; made here so the first run already keeps
  // the library file.
  CreateFolder(backupDir);
  SaveFile(*app.CurCodeList, backupDir + name + ".xxk", kProgressMax, true);
  BackupFolderTree(LibraryFolder(app.CurGcOb->Mc), backupDir + name + "/");
}

void TTxtFrm::LoadConfig() {
  const WorkspaceSettings s = ReadWorkspaceSettings(SettingsFile());
  // The timer is stopped first, so a new interval replaces the old one and a disabled setting
  // leaves it stopped.
  TimerBak->stop();
  App().AutoSaveMinutes = s.autoSaveMinutes;
  App().DelOrgMode = s.delOrgMode;
  if (const int interval = BackupIntervalMs(s.autoSaveMinutes); interval > 0) {
    TimerBak->setInterval(interval);
    TimerBak->start();
  }
}

void TTxtFrm::TimerBakTimer() { TimedBackup(); }
