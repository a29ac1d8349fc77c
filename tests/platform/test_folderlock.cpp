// The lock of an application folder and the stamps that tell a file changed: real
// files, and real processes that run or have ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/filestamp.h"
#include "platform/folderlock.h"
#include "platform/fsops.h"
#include "testfiles.h"

namespace fs = std::filesystem;

namespace {

// A process number that ran and ended.
long EndedProcess() {
  // The child leaves at once and the wait reaps it, so the number returned names a process that
  // has ended and has been reaped, not a zombie.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A process that ended and is not reaped yet (a zombie); the caller reaps it.
long UnreapedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  // waitid with WNOWAIT returns once the child has exited but leaves it unreaped. Its number still
  // names a zombie entry until the waitpid at the end of the test reaps it.
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
  return child;
}

// Builds the lock file's text as one key=value line each for host, pid, started and since. The
// test compares the written lock file with LockText(self) byte for byte, so this must match what
// TakeFolderLock writes.
std::string LockText(const LockHolder& holder) {
  return "host=" + holder.host + "\npid=" + std::to_string(holder.pid) + "\nstarted=" + std::to_string(holder.started) +
         "\nsince=" + std::to_string(holder.since) + "\n";
}

TEST(FolderLock, TakenOrHeldByWhatItsFileNames) {
  const LockHolder self = ThisProcess();
  // The parent of this test runs: a live process of this host.
  const LockHolder parent{ThisHost(), static_cast<long>(::getppid()), 0};
  // This holder carries this process's own pid and start. Only the host tells it apart from self,
  // yet the lock must still count as held.
  const LockHolder otherHost{"其他主机", self.pid, self.started};
  // The zombie is made before the table so that it stays unreaped through every case; it is reaped
  // once the loop is done.
  const long unreaped = UnreapedProcess();
  // lockFile is written before the attempt, and holder is compared only when the outcome is Held.
  // For the unreadable file, the expected holder is a default LockHolder{}.
  struct Case {
    const char* what;
    std::optional<std::string> lockFile;  // none: no lock file
    LockOutcome outcome;
    LockHolder holder;  // Held: who holds it
  } cases[] = {
      {"no lock", std::nullopt, LockOutcome::Taken, {}},
      {"this process's own lock", LockText(self), LockOutcome::Taken, {}},
      {"a process of this host that ended", LockText({ThisHost(), EndedProcess(), 0}), LockOutcome::Taken, {}},
      {"a process of this host that ended, not reaped yet",
       LockText({ThisHost(), unreaped, 0}),
       LockOutcome::Taken,
       {}},
      {"a number now used by a later process",
       LockText({ThisHost(), self.pid, self.started + 1}),
       LockOutcome::Taken,
       {}},
      {"a process of this host that runs", LockText(parent), LockOutcome::Held, parent},
      {"a process of another host", LockText(otherHost), LockOutcome::Held, otherHost},
      {"a lock file that makes no sense", std::string("garbage"), LockOutcome::Held, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh folder, so no lock file carries over from the case before.
    TempDir dir;
    const std::string lockFile = dir.Path(kLockFileName);
    if (c.lockFile) WriteFile(lockFile, *c.lockFile);
    const LockAttempt attempt = TakeFolderLock(dir.Root());
    EXPECT_EQ(attempt.outcome, c.outcome);
    // A held lock must be reported the same way by the attempt and by a later FolderLockHolder
    // read, and its file must stay byte for byte as it was.
    if (c.outcome == LockOutcome::Held) {
      EXPECT_EQ(attempt.holder, c.holder);
      EXPECT_EQ(FolderLockHolder(dir.Root()), c.holder);
      EXPECT_EQ(ReadFile(lockFile), *c.lockFile) << "a held lock is left alone";
      continue;
    }
    // Whatever the file held before, a taken lock leaves it naming this process in the exact
    // LockText form.
    EXPECT_EQ(ReadFile(lockFile), LockText(self));
    struct stat st {};
    ASSERT_EQ(::stat(lockFile.c_str(), &st), 0);
    // The mode is checked only when the file did not already hold this process's own text. The
    // no-lock case compares nullopt with a string, which is unequal, so its new file is checked
    // too.
    if (c.lockFile != LockText(self)) {
      EXPECT_EQ(st.st_mode & 0777, 0600u) << "readable by its owner alone";
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{kLockFileName}) << "no temporary file is left";
    // Releasing removes a lock that names this process, after which no holder is read.
    ReleaseFolderLock(dir.Root());
    EXPECT_FALSE(fs::exists(lockFile));
    EXPECT_EQ(FolderLockHolder(dir.Root()), std::nullopt);
  }
  ::waitpid(static_cast<pid_t>(unreaped), nullptr, 0);
}

TEST(FolderLock, TheLockSaysSinceWhenAndCanBeTakenOverFromAnotherHost) {
  const LockHolder self = ThisProcess();
  // since is seconds as time() counts them: positive and not later than now.
  EXPECT_GT(self.since, 0);
  EXPECT_LE(self.since, static_cast<long long>(::time(nullptr)));
  TempDir dir;
  // The fields are host, pid, started and since. A lock of another host counts as held whatever
  // its pid.
  const LockHolder elsewhere{"其他主机", 42, 7, 1765000000};
  WriteFile(dir.Path(kLockFileName), LockText(elsewhere));
  ASSERT_EQ(TakeFolderLock(dir.Root()).outcome, LockOutcome::Held);
  EXPECT_EQ(FolderLockHolder(dir.Root())->since, 1765000000) << "read back as a date";
  // An older program's lock tells no date.
  WriteFile(dir.Path(kLockFileName), "host=其他主机\npid=42\nstarted=7\n");
  // A file without a since line reads back with since 0.
  EXPECT_EQ(FolderLockHolder(dir.Root())->since, 0);
  // Taking over replaces another host's lock, and afterwards the file reads back as this process,
  // since included.
  ASSERT_TRUE(TakeOverFolderLock(dir.Root()));
  EXPECT_EQ(FolderLockHolder(dir.Root()), self);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{kLockFileName}) << "no temporary file is left";
}

TEST(FolderLock, ReleaseLeavesAnotherProgramsLock) {
  TempDir dir;
  // The lock names another host, so release must not remove it.
  const std::string text = LockText({"其他主机", 42, 7});
  WriteFile(dir.Path(kLockFileName), text);
  ReleaseFolderLock(dir.Root());
  EXPECT_EQ(ReadFile(dir.Path(kLockFileName)), text);
}

TEST(FolderLock, OneOfManyTakersWinsAStaleLock) {
  TempDir dir;
  // A stale lock of an ended process of this host, which any one of the takers may clear.
  WriteFile(dir.Path(kLockFileName), LockText({ThisHost(), EndedProcess(), 0}));
  // Processes race for the lock and tell their outcome; they stay until all have told
  // it, since the lock of a winner that ended would be stale again.
  int outcomes[2], stay[2];
  // Each child writes one byte, 'y' or 'n', to outcomes. Children then block reading stay until
  // every write end of it is closed.
  ASSERT_EQ(::pipe(outcomes), 0);
  ASSERT_EQ(::pipe(stay), 0);
  constexpr int kTakers = 4;
  std::vector<pid_t> takers;
  for (int i = 0; i < kTakers; ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(stay[1]);
      const char won = TakeFolderLock(dir.Root()).outcome == LockOutcome::Taken ? 'y' : 'n';
      char end = 0;
      // The child closed its own copy of stay[1] first; otherwise this read could never see end of
      // file. It returns once the parent closes the last write end.
      if (::write(outcomes[1], &won, 1) == 1) (void)::read(stay[0], &end, 1);
      ::_exit(0);
    }
    takers.push_back(child);
  }
  // Exactly kTakers bytes are read, one per child, and each read blocks until some child has
  // written.
  int won = 0;
  for (int i = 0; i < kTakers; ++i) {
    char outcome = 0;
    ASSERT_EQ(::read(outcomes[0], &outcome, 1), 1);
    if (outcome == 'y') ++won;
  }
  ::close(stay[1]);
  // With the parent's stay[1] closed before this, every child's read hits end of file and the
  // child exits, so these waits return.
  for (pid_t child : takers) ::waitpid(child, nullptr, 0);
  for (int fd : {outcomes[0], outcomes[1], stay[0]}) ::close(fd);
  // Exactly one of four wins. The others find the winner's lock held by a running process.
  EXPECT_EQ(won, 1);
}

TEST(FileStamp, TellsAFileChangedSinceItWasStamped) {
  struct Case {
    const char* what;
    bool existed;
    std::function<void(const std::string&, TempDir&)> change;
    bool changed;
  } cases[] = {
      {"untouched", true, [](const std::string&, TempDir&) {}, false},
      {"rewritten in place, same size", true,
       [](const std::string& path, TempDir&) {
         std::ofstream(path, std::ios::binary | std::ios::trunc) << "TEXT";
         // The size stays at four bytes, so only the stamp's time can show the change. The
         // modification time is set to 2000000000 seconds and UTIME_OMIT keeps the access time, so
         // the stamp differs even within one clock tick.
         const struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
         ::utimensat(AT_FDCWD, path.c_str(), later, 0);
       },
       true},
      {"replaced by another file renamed over it", true,
       [](const std::string& path, TempDir& dir) {
         // Same size and content as before, but a different file takes the path, and that must
         // count as a change.
         WriteFile(dir.Path("other"), "text");
         fs::rename(dir.Path("other"), path);
       },
       true},
      {"removed: nothing to write over", true, [](const std::string& path, TempDir&) { fs::remove(path); }, false},
      {"made where there was none", false, [](const std::string& path, TempDir&) { WriteFile(path, "new"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.Path("file");
    if (c.existed) WriteFile(path, "text");
    // A missing file is stamped as not existing. Removing a stamped file counts as no change,
    // while making one where none was counts as one.
    const FileStamp stamp = StampOf(path);
    EXPECT_EQ(stamp.exists, c.existed);
    c.change(path, dir);
    EXPECT_EQ(ChangedSince(path, stamp), c.changed);
  }
}

}  // namespace
