#include "library/backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "library/appfolder.h"
#include "library/library.h"
#include "library/ocr.h"
#include "platform/fsops.h"
#include "platform/inifile.h"
#include "store/storefile.h"

namespace {

int SaturateToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Closes a descriptor when it goes out of scope.
struct Fd {
  explicit Fd(int descriptor) : fd(descriptor) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int fd;
};

bool CopyBytes(int in, int out, off_t size) {
  while (size > 0) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(size), 0);
    if (n > 0) {
      size -= n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return true;  // the file shrank while being copied
    // Not supported between these files: plain reads and writes.
    char buffer[1 << 16];
    for (;;) {
      const ssize_t r = ::read(in, buffer, sizeof buffer);
      if (r == 0) return true;
      if (r < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      for (ssize_t done = 0; done < r;) {
        const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(r - done));
        if (w < 0 && errno != EINTR) return false;
        if (w > 0) done += w;
      }
    }
  }
  return true;
}

// Copies one regular file from folder srcDir to folder dstDir under the same name and
// stamps it with the source's times. The copy is written to a temporary file first and
// renamed over the old copy only when complete, so a failed copy (a full disk, a kill)
// leaves the previous backup of the document as it was. A link standing in the target
// is replaced, never written through.
void CopyWithTimes(int srcDir, int dstDir, const char* name, const struct stat& from) {
  Fd in(::openat(srcDir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.fd < 0) return;
  const std::string temporary = TempFileName();
  const mode_t mode = (from.st_mode & 0777) | S_IWUSR;
  bool complete = false;
  {
    Fd target(::openat(dstDir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (target.fd < 0) return;
    if (CopyBytes(in.fd, target.fd, from.st_size)) {
      const struct timespec times[2] = {from.st_atim, from.st_mtim};
      complete = ::futimens(target.fd, times) == 0;
    }
  }
  if (!complete || ::renameat(dstDir, temporary.c_str(), dstDir, name) != 0) ::unlinkat(dstDir, temporary.c_str(), 0);
}

// Copies the entries of the open folder srcDir into the open folder dstDir.
void BackupFolder(int srcDir, int dstDir) {
  DIR* dir = ::fdopendir(::dup(srcDir));
  if (!dir) return;
  while (const struct dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat from {};
    if (::fstatat(srcDir, name, &from, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(from.st_mode)) {
      ::mkdirat(dstDir, name, 0755);
      Fd sub(::openat(srcDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      Fd subCopy(::openat(dstDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.fd >= 0 && subCopy.fd >= 0) BackupFolder(sub.fd, subCopy.fd);
    } else if (S_ISREG(from.st_mode)) {
      struct stat copy {};
      const bool unchanged = ::fstatat(dstDir, name, &copy, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(copy.st_mode) &&
                             copy.st_size == from.st_size && SameTime(copy.st_mtim, from.st_mtim);
      if (!unchanged) CopyWithTimes(srcDir, dstDir, name, from);
    }
    // Links and special files are not copied: they could lead out of the tree.
  }
  ::closedir(dir);
}

}  // namespace

WorkspaceSettings ReadWorkspaceSettings(const std::string& settingsPath) {
  IniFile ini;
  ini.Load(settingsPath);
  WorkspaceSettings s;
  s.autoSaveMinutes = SaturateToInt(ini.GetInt("Config", "AutoSaveTime", 0));
  s.delOrgMode = SaturateToInt(ini.GetInt("Config", "IsDelOrgNode", 1));
  s.openXmlDocuments = ini.GetInt("Config", kNewDocFormatKey, 0) == 1;
  s.versionCapMb = ini.GetInt("Config", kVersionCapKey, 0);
  s.ocrScans = ini.GetInt("Config", kOcrScansKey, 1) == 1 && OcrInstalled();
  return s;
}

int BackupIntervalMs(long long minutes) {
  if (minutes <= 0) return 0;
  constexpr long long kMsPerMinute = 60000;
  if (minutes > INT_MAX / kMsPerMinute) return INT_MAX;
  return static_cast<int>(minutes * kMsPerMinute);
}

bool BackupFolderTree(const std::string& source, const std::string& target) {
  if (source.empty()) return false;
  Fd src(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (src.fd < 0) return false;
  std::error_code ec;
  std::filesystem::create_directories(target, ec);
  // Copies a killed backup left half done are dropped; they hold nothing of value.
  RemoveStaleTempFiles(target);
  Fd dst(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dst.fd >= 0) BackupFolder(src.fd, dst.fd);
  return true;
}

std::string TimedBackupFile(const Library& lib, const std::string& backupDir) {
  return backupDir + lib.Name() + "bak.xxk";
}

bool TimedBackup(Library& lib, const std::string& backupDir, FileStamp& seen) {
  // The installation provides the folder; made here so the first run already keeps
  // the library file.
  if (!CreateFolder(backupDir)) return false;
  const std::string file = TimedBackupFile(lib, backupDir);
  const bool written = !ChangedSince(file, seen) && SaveFile(lib.Records(), file, kProgressMax, true);
  if (written) seen = StampOf(file);
  BackupFolderTree(lib.Folder(), backupDir + lib.Name() + "bak/");
  return written;
}
