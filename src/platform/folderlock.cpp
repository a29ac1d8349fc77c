#include "platform/folderlock.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/fsops.h"

namespace {

std::string LockFile(const std::string& folder) { return JoinPath(folder, kLockFileName); }

// Fields 3 (the state) and 22 (the start time) of /proc/PID/stat; a state of 0 when
// it cannot be read.
struct ProcStat {
  char state = 0;
  unsigned long long started = 0;
};

ProcStat ReadProcStat(long pid) {
  // Read as a stream: the files of /proc tell no size.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return {};
  // The command name (field 2) may hold blanks and parentheses: count from its end.
  const size_t end = stat.rfind(')');
  if (end == std::string::npos) return {};
  std::istringstream fields(stat.substr(end + 1));
  std::string field;
  ProcStat result;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 3) result.state = field[0];
    if (i == 22) result.started = std::strtoull(field.c_str(), nullptr, 10);
  }
  return result;
}

std::string Describe(const LockHolder& holder) {
  return "host=" + holder.host + "\npid=" + std::to_string(holder.pid) + "\nstarted=" + std::to_string(holder.started) +
         "\nsince=" + std::to_string(holder.since) + "\n";
}

// The system's boot in seconds since the epoch (the "btime" line of /proc/stat), 0
// when it cannot be read.
long long BootTime() {
  std::ifstream in("/proc/stat");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("btime ", 0) == 0) return std::strtoll(line.c_str() + 6, nullptr, 10);
  return 0;
}

// The holder the lock file names: none when there is no lock file, one with an empty
// host when it cannot be read or makes no sense.
std::optional<LockHolder> ReadHolder(const std::string& path, std::string* text = nullptr) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    if (!FileExists(path)) return std::nullopt;
    return LockHolder{};
  }
  if (text) *text = bytes;
  LockHolder holder;
  std::istringstream lines(bytes);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "host") holder.host = value;
    if (key == "pid") holder.pid = std::strtol(value.c_str(), nullptr, 10);
    if (key == "started") holder.started = std::strtoull(value.c_str(), nullptr, 10);
    if (key == "since") holder.since = std::strtoll(value.c_str(), nullptr, 10);
  }
  if (holder.pid <= 0) holder.host.clear();
  return holder;
}

// This process's lock, written whole under a temporary name of its own in the folder.
std::string WriteOwnLock(const std::string& folder) {
  const std::string temporary = JoinPath(folder, TempFileName());
  return WriteFileAtomic(temporary, Describe(ThisProcess()), nullptr, kPrivateFileMode) ? temporary : "";
}

enum class Made { Yes, Exists, Failed };

// Makes the lock file by linking this process's lock to the lock's name, which fails
// when a lock file is already there (on network file systems too).
Made MakeLockFile(const std::string& folder) {
  const std::string own = WriteOwnLock(folder);
  if (own.empty()) return Made::Failed;
  Made made = Made::Yes;
  if (::link(own.c_str(), LockFile(folder).c_str()) != 0) {
    // A file system without links may still rename without replacing.
    if (errno == EEXIST)
      made = Made::Exists;
    else if (::renameat2(AT_FDCWD, own.c_str(), AT_FDCWD, LockFile(folder).c_str(), RENAME_NOREPLACE) != 0)
      made = errno == EEXIST ? Made::Exists : Made::Failed;
  }
  ::unlink(own.c_str());
  return made;
}

// Replaces a stale lock with this process's. Programs that take over the same stale
// lock queue on it; the first replaces it, and the others then find its name standing
// for another file and read that.
bool TakeOverStaleLock(const std::string& folder, const std::string& staleText) {
  const std::string lock = LockFile(folder);
  const int fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // Where the file system knows no such locks, the check below still narrows the race.
  ::flock(fd, LOCK_EX);
  struct stat held {};
  struct stat named {};
  std::string text;
  const bool stillStale = ::fstat(fd, &held) == 0 && ::stat(lock.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                          held.st_ino == named.st_ino && ReadWholeFile(lock, text) && text == staleText;
  bool taken = false;
  if (stillStale) {
    const std::string own = WriteOwnLock(folder);
    taken = !own.empty() && RenamePath(own, lock);
    if (!own.empty() && !taken) ::unlink(own.c_str());
  }
  ::close(fd);
  return taken;
}

}  // namespace

std::string ThisHost() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

LockHolder ThisProcess() {
  const unsigned long long started = ReadProcStat(::getpid()).started;
  const long long boot = BootTime();
  const long ticks = ::sysconf(_SC_CLK_TCK);
  const long long since = boot > 0 && ticks > 0 && started > 0 ? boot + static_cast<long long>(started) / ticks : 0;
  return {ThisHost(), static_cast<long>(::getpid()), started, since};
}

bool HolderEnded(const LockHolder& holder) {
  if (holder.host.empty() || holder.host != ThisHost()) return false;
  if (::kill(static_cast<pid_t>(holder.pid), 0) != 0 && errno == ESRCH) return true;
  const ProcStat process = ReadProcStat(holder.pid);
  // A process that ended but that its parent has not reaped yet holds nothing.
  if (process.state == 'Z' || process.state == 'X') return true;
  return holder.started != 0 && process.started != 0 && process.started != holder.started;
}

LockAttempt TakeFolderLock(const std::string& folder) {
  LockHolder holder;
  // A few rounds: the lock may change hands while it is read.
  for (int round = 0; round < 3; ++round) {
    switch (MakeLockFile(folder)) {
      case Made::Yes:
        return {LockOutcome::Taken, ThisProcess()};
      case Made::Failed:
        return {LockOutcome::Unavailable, {}};
      case Made::Exists:
        break;
    }
    std::string text;
    const std::optional<LockHolder> found = ReadHolder(LockFile(folder), &text);
    if (!found) continue;  // released meanwhile
    holder = *found;
    if (holder == ThisProcess()) return {LockOutcome::Taken, holder};
    if (!HolderEnded(holder)) return {LockOutcome::Held, holder};
    if (TakeOverStaleLock(folder, text)) return {LockOutcome::Taken, ThisProcess()};
  }
  return {LockOutcome::Held, holder};
}

bool TakeOverFolderLock(const std::string& folder) {
  const std::string own = WriteOwnLock(folder);
  if (own.empty()) return false;
  if (RenamePath(own, LockFile(folder))) return true;
  ::unlink(own.c_str());
  return false;
}

void ReleaseFolderLock(const std::string& folder) {
  if (ReadHolder(LockFile(folder)) == ThisProcess()) ::unlink(LockFile(folder).c_str());
}

std::optional<LockHolder> FolderLockHolder(const std::string& folder) {
  std::optional<LockHolder> holder = ReadHolder(LockFile(folder));
  if (holder && HolderEnded(*holder)) return std::nullopt;
  return holder;
}
