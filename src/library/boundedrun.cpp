/*
 * Spawns a program without a shell, sends its standard output to a pipe, and reads until the
 * program closes the pipe, the output reaches maxBytes, the deadline passes or cancel is set. The
 * loop polls in slices of at most kCancelCheckMs so that a cancel is seen quickly. Any stop other
 * than the end of output kills the child with SIGKILL. Once spawned, the child is reaped before
 * returning, and its output is kept only for an Ended run.
 */
#include "library/boundedrun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

extern char** environ;

namespace {

constexpr int kCancelCheckMs = 50;

// The read end of a pipe, closed however the run ends.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// Whether the child ended with status 0; waits for it.
bool Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Only whole arguments equal to a placeholder are replaced: {"tool","%f","-"} with
// {kFileArgument,"a.pdf"} becomes {"tool","a.pdf","-"}, while "x%f" stays as it is.
std::vector<std::string> WithArguments(std::vector<std::string> argv,
                                       const std::vector<std::pair<const char*, std::string>>& values) {
  for (const auto& [placeholder, value] : values)
    std::replace(argv.begin(), argv.end(), std::string(placeholder), value);
  return argv;
}

BoundedRun RunBounded(const std::vector<std::string>& argv, int timeoutMs, size_t maxBytes,
                      const std::atomic<bool>* cancel, int niceness) {
  if (argv.empty()) return {};
  int pipeFds[2];
  // Both ends close on exec, so the child keeps only the copy that dup2 makes on its standard
  // output.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  Fd out{pipeFds[0]};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // posix_spawn cannot lower a priority, and a child lowered once started may have
  // run meanwhile: nice(1) lowers it before it begins.
  const std::string nice = std::to_string(niceness);
  std::vector<char*> args;
  // With niceness 3 the arguments become "nice -n 3 prog ...", and args[0] is then looked up on
  // PATH as "nice".
  if (niceness > 0)
    for (const char* arg : {"nice", "-n", nice.c_str()}) args.push_back(const_cast<char*>(arg));
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write end so that read returns 0 once every holder of the child's output
  // has exited.
  close(pipeFds[1]);
  if (spawned != 0) return {};

  // A timeoutMs of 0 or less ends as TimedOut at the first check.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  BoundedRun run;
  char buffer[65536];
  bool capped = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      run.ending = BoundedRun::TimedOut;
      break;
    }
    if (cancel && cancel->load()) {
      run.ending = BoundedRun::Cancelled;
      break;
    }
    pollfd ready{out.fd, POLLIN, 0};
    // A cancel is looked at every kCancelCheckMs.
    const int polled = poll(&ready, 1, static_cast<int>(std::min<long long>(left, kCancelCheckMs)));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) continue;  // the deadline and the cancel are looked at above
    const ssize_t got = read(out.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // room is the space left under the cap. When got reaches it, output is filled to exactly
    // maxBytes and reading stops, even when got equals room.
    const size_t room = maxBytes - run.output.size();
    run.output.append(buffer, std::min(room, static_cast<size_t>(got)));
    if (static_cast<size_t>(got) >= room) {
      capped = true;
      break;
    }
  }
  const bool stopped = capped || run.ending == BoundedRun::TimedOut || run.ending == BoundedRun::Cancelled;
  if (stopped) kill(pid, SIGKILL);
  const bool ended = Reap(pid);
  // A capped run counts as Ended whatever its exit status, since it was killed on purpose. An
  // unstopped run is Ended only on status 0, and timeouts and cancels keep their ending.
  if (capped || (!stopped && ended))
    run.ending = BoundedRun::Ended;
  else if (!stopped)
    run.ending = BoundedRun::Failed;
  // Callers never receive partial output from a Failed, TimedOut or Cancelled run.
  if (run.ending != BoundedRun::Ended) run.output.clear();
  return run;
}
