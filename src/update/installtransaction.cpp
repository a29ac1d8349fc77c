/*
 * Records each change to the application folder as a Step, so that RollBack can walk the list
 * backwards: Added files are unlinked, MovedAway files are renamed back from the backup folder,
 * and MadeFolder folders are removed with rmdir. One Place may push several steps, because it
 * builds on MakeFolders and MoveAway, and Delete is MoveAway alone. Commit and RollBack both set
 * finished_; otherwise the destructor rolls back.
 */
#include "update/installtransaction.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/fsops.h"

namespace {

// Unlike the staging folders, a backup folder is never removed by a later updater:
// when a rollback fails, it holds the only copy of the old files.
constexpr const char* kBackupPrefix = ".Update-backup-";

std::string SystemError(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

}  // namespace

InstallTransaction::InstallTransaction(const std::string& appDir) {
  std::string pattern = JoinPath(appDir, std::string(kBackupPrefix) + "XXXXXX");
  // If mkdtemp fails, backup_ stays empty and ok() answers false.
  if (::mkdtemp(pattern.data())) backup_ = pattern;
}

InstallTransaction::~InstallTransaction() {
  if (!finished_) RollBack();
}

bool InstallTransaction::MakeFolders(const std::string& folder, std::string& error) {
  std::vector<std::filesystem::path> missing;
  // Climbs from folder to the first existing ancestor, stopping at the root; with a existing,
  // a/b/c collects a/b/c then a/b, and the reversal makes a/b first.
  for (std::filesystem::path p = folder; !FolderExists(p.string()) && p.has_relative_path(); p = p.parent_path())
    missing.push_back(p);
  std::reverse(missing.begin(), missing.end());
  for (const std::filesystem::path& p : missing) {
    if (::mkdir(p.c_str(), 0777) != 0) {
      error = SystemError("cannot make the folder", p.string());
      return false;
    }
    steps_.push_back({Step::MadeFolder, p.string(), ""});
  }
  return true;
}

bool InstallTransaction::MoveAway(const std::string& path, std::string& error) {
  // The step index names the backup, which is unique because steps_ only grows until Commit or
  // RollBack.
  const std::string backup = JoinPath(backup_, std::to_string(steps_.size()));
  if (::rename(path.c_str(), backup.c_str()) != 0) {
    error = SystemError("cannot move aside", path);
    return false;
  }
  steps_.push_back({Step::MovedAway, path, backup});
  return true;
}

bool InstallTransaction::Delete(const std::string& path, std::string& error) { return MoveAway(path, error); }

bool InstallTransaction::Place(const std::string& from, const std::string& to, bool program, std::string& error) {
  if (!MakeFolders(std::filesystem::path(to).parent_path().string(), error)) return false;
  struct stat own {};
  struct stat old {};
  if (::stat(from.c_str(), &own) != 0) {
    error = SystemError("cannot read", from);
    return false;
  }
  // lstat judges a link at to by itself, not by its target.
  const bool exists = ::lstat(to.c_str(), &old) == 0;
  mode_t mode = (exists && S_ISREG(old.st_mode) ? old.st_mode : own.st_mode) & 0666;
  // Each read bit grants the matching run bit: 0644 gives 0444 >> 2 = 0111, so 0755.
  if (program) mode |= (mode & 0444) >> 2;
  if (::chmod(from.c_str(), mode) != 0) {
    error = SystemError("cannot set the permissions of", from);
    return false;
  }
  // A folder is never moved aside: the rename below fails on it instead.
  if (exists && !S_ISDIR(old.st_mode) && !MoveAway(to, error)) return false;
  if (::rename(from.c_str(), to.c_str()) != 0) {
    error = SystemError("cannot move into place", to);
    return false;
  }
  // Recorded after the rename, so rollback unlinks the new file before the earlier MovedAway step
  // puts the old one back.
  steps_.push_back({Step::Added, to, ""});
  return true;
}

void InstallTransaction::Commit() {
  finished_ = true;
  steps_.clear();
  if (ok())
    (void)DeleteFolderTree(backup_);  // best effort: the install is done, the backup only holds what it replaced
}

std::vector<std::string> InstallTransaction::RollBack() {
  finished_ = true;
  std::vector<std::string> failed;
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    const char* path = step->path.c_str();
    const bool undone = step->kind == Step::Added       ? ::unlink(path) == 0
                        : step->kind == Step::MovedAway ? ::rename(step->backup.c_str(), path) == 0
                                                        : ::rmdir(path) == 0;
    // A failed undo is noted and the walk goes on, so later steps are still tried.
    if (!undone) failed.push_back(step->path);
  }
  steps_.clear();
  if (ok() && failed.empty()) (void)DeleteFolderTree(backup_);  // best effort: everything is back in place
  return failed;
}
