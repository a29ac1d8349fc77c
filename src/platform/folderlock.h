// The lock of an application folder: the Varnel that holds it is the one program
// that writes the catalogue and the libraries below it. The lock file names the host
// and the process that hold it, so that a program that reaches the folder from
// another machine (a network share) can say who has it open, and a lock left behind
// by a process of this host that no longer runs is taken over without a question.
#pragma once

#include <optional>
#include <string>

inline const char* const kLockFileName = "Varnel.lock";

// A process as a lock file names it.
struct LockHolder {
  std::string host;  // empty when the lock file could not be read
  long pid = 0;
  unsigned long long started = 0;  // the process's start, in clock ticks after boot; 0 when unknown
  // The same start in seconds since the epoch, which a program on another machine can
  // read as a date; 0 when unknown (a lock file of an older program).
  long long since = 0;

  // The same process; since follows from started.
  bool operator==(const LockHolder& other) const {
    return host == other.host && pid == other.pid && started == other.started;
  }
};

LockHolder ThisProcess();
std::string ThisHost();

// Whether the holder was a process of this host that no longer runs: its number is
// free, or belongs to a process started later.
bool HolderEnded(const LockHolder& holder);

enum class LockOutcome { Taken, Held, Unavailable };
struct LockAttempt {
  LockOutcome outcome;
  LockHolder holder;  // Held: who holds it
};

// Takes the lock of the folder by making its lock file, whole or not at all and
// readable by its owner alone. A lock of this process is taken again; a lock of an
// ended process of this host is taken over. Unavailable: no lock file can be made
// there (a read-only folder, a file system without links).
LockAttempt TakeFolderLock(const std::string& folder);
// Replaces whatever lock the folder has with this process's: the user took the folder
// over from a program that may still run elsewhere. False when it cannot be written.
bool TakeOverFolderLock(const std::string& folder);
// Removes the folder's lock file when it names this process.
void ReleaseFolderLock(const std::string& folder);
// Who holds the folder's lock; none when nobody does or its holder ended.
std::optional<LockHolder> FolderLockHolder(const std::string& folder);
