// The changes of one install in the application folder, made so that all of them can
// be taken back: a file that is replaced or deleted is first moved into a backup
// folder, and every folder made for a new file is noted. Until Commit, RollBack (or
// the destructor) undoes the changes, the last one first.
#pragma once

#include <string>
#include <vector>

class InstallTransaction {
 public:
  // Makes the backup folder inside appDir, so that every move stays on one file system.
  explicit InstallTransaction(const std::string& appDir);
  ~InstallTransaction();
  InstallTransaction(const InstallTransaction&) = delete;
  InstallTransaction& operator=(const InstallTransaction&) = delete;

  bool ok() const { return !backup_.empty(); }
  // Where the replaced and deleted files wait until Commit.
  const std::string& BackupFolder() const { return backup_; }

  // Moves the file (or link) at path into the backup folder.
  bool Delete(const std::string& path, std::string& error);
  // Moves the ready file from to path, making the missing folders above it. It gets
  // the permission bits of the file it replaces, or its own when it replaces nothing,
  // without run bits; a program then may be run by everyone who may read it.
  bool Place(const std::string& from, const std::string& to, bool program, std::string& error);

  // Keeps every change and removes the backups.
  void Commit();
  // Undoes every change and answers the paths that could not be put back. Unless
  // there are some, the backup folder is removed; otherwise it keeps the old files.
  std::vector<std::string> RollBack();

 private:
  struct Step {
    enum Kind { MadeFolder, MovedAway, Added } kind;
    std::string path;
    std::string backup;  // MovedAway: where the file went
  };

  bool MakeFolders(const std::string& folder, std::string& error);
  bool MoveAway(const std::string& path, std::string& error);

  std::string backup_;
  std::vector<Step> steps_;
  bool finished_ = false;
};
