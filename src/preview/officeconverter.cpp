#include "preview/officeconverter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Time for the worker to end LibreOffice and remove its profile once its input ends,
// before it is killed.
constexpr int kStopGraceMs = 3000;
// How often a wait for the worker looks whether the conversion was cancelled.
constexpr int kCancelLookMs = 100;
constexpr int kLowestPriority = 19;
// ioprio_set(2): glibc has no wrapper nor constants for it.
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioIdleClass = 3 << 13;

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// "0.3 s", "30 s": how the time limits are told.
std::string Seconds(int ms) {
  std::ostringstream text;
  text << ms / 1000.0 << " s";
  return text.str();
}

// Whether the child has ended, without reaping it: until it is reaped its process
// group's id cannot be taken by another process, so the group can still be killed.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

bool IsFile(const std::string& path, bool executable) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         (!executable || access(path.c_str(), X_OK) == 0);
}

std::optional<std::string> OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && IsFile(folder + "/" + program, true)) return folder + "/" + program;
  return std::nullopt;
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecWorker(char* const* argv, int input, int output) {
  setpgid(0, 0);
  setpriority(PRIO_PROCESS, 0, kLowestPriority);
  syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, kIoprioIdleClass);
  const int devNull = open("/dev/null", O_WRONLY);
  if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 || dup2(devNull, STDERR_FILENO) < 0) _exit(127);
  // Our own descriptors are close-on-exec; this also keeps out any the rest of the
  // program opened without it.
  close_range(3, ~0U, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execvp(argv[0], argv);
  _exit(127);
}

}  // namespace

std::optional<OfficeConverter::Options> OfficeConverter::Find(const std::string& programDir) {
  std::optional<std::string> soffice = OnPath("soffice");
  if (!soffice) soffice = OnPath("libreoffice");
  const std::string worker = programDir + "pellico-office-worker";
  // Debian's python3-uno puts the bridge with the system's Python.
  const std::string python = "/usr/bin/python3";
  if (!soffice || !IsFile(worker, false) || !IsFile(python, true) ||
      !IsFile("/usr/lib/python3/dist-packages/uno.py", false))
    return std::nullopt;
  Options options;
  options.argv = {python, worker, *soffice};
  return options;
}

OfficeConverter::OfficeConverter(Options options) : options_(std::move(options)) {}

OfficeConverter::~OfficeConverter() { Stop(); }

bool OfficeConverter::ConvertToPdf(const std::string& file, const std::string& pdf, std::string& why,
                                   const std::atomic<bool>* cancel) {
  why.clear();
  cancel_ = cancel;
  if (file.find_first_of("\t\n") != std::string::npos || pdf.find_first_of("\t\n") != std::string::npos) {
    why = "the path holds a tab or a line end, which the office worker cannot be sent";
    return false;
  }
  // LibreOffice may have died since the last file; that file is not this one's fault.
  if (Running() && HasEnded(pid_)) End(0);
  if (!Running() && !Start(why)) return false;

  unlink(pdf.c_str());  // so that only a PDF the worker writes now counts
  const std::string request = pdf + "\t" + file + "\n";
  // A socket rather than a pipe, so that writing to a worker that died fails with
  // EPIPE instead of raising SIGPIPE in the whole program.
  if (send(toWorker_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    End(0);
    why = "the office worker ended";
    return false;
  }
  std::string answer;
  const Read read = ReadLine(Clock::now() + std::chrono::milliseconds(options_.perFileMs), answer);
  if (EndedWithout(read, "took longer than " + Seconds(options_.perFileMs) + " over the file and was ended",
                   "ended over the file", why))
    return false;
  if (answer.rfind("fail ", 0) == 0) {
    why = answer.substr(5);
    return false;
  }
  if (answer != "ok") {
    End(0);  // out of step with us: its next answer could be taken for another file's
    why = "the office worker answered \"" + answer + "\"";
    return false;
  }
  struct stat written {};
  if (stat(pdf.c_str(), &written) != 0 || written.st_size == 0) {
    why = "the office worker wrote no PDF";
    return false;
  }
  return true;
}

void OfficeConverter::Stop() {
  if (Running()) End(kStopGraceMs);
}

bool OfficeConverter::Start(std::string& why) {
  if (options_.argv.empty()) {
    why = "no office worker is set";
    return false;
  }
  int input[2], output[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
    why = "the office worker could not be started";
    return false;
  }
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    why = "the office worker could not be started";
    return false;
  }
  std::vector<char*> argv;
  for (const std::string& arg : options_.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) ExecWorker(argv.data(), input[1], output[1]);
  close(input[1]);
  close(output[1]);
  if (pid < 0) {
    close(input[0]);
    close(output[0]);
    why = "the office worker could not be started";
    return false;
  }
  // Also here, so that the group exists before anything is sent to it to be killed.
  setpgid(pid, pid);
  pid_ = pid;
  toWorker_ = input[0];
  fromWorker_ = output[0];

  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options_.startMs);
  for (std::string line;;) {
    const Read read = ReadLine(deadline, line);
    if (EndedWithout(read, "was not ready within " + Seconds(options_.startMs), "ended before it was ready", why))
      return false;
    if (line == "ready") return true;
    // Anything else is what LibreOffice says as it starts.
  }
}

bool OfficeConverter::EndedWithout(Read read, const std::string& timedOut, const std::string& ended, std::string& why) {
  if (read == Read::Line) return false;
  End(0);
  why = read == Read::Cancelled ? "the conversion was cancelled"
                                : "the office worker " + (read == Read::TimedOut ? timedOut : ended);
  return true;
}

OfficeConverter::Read OfficeConverter::ReadLine(Clock::time_point deadline, std::string& line) {
  for (;;) {
    if (const size_t end = pending_.find('\n'); end != std::string::npos) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return Read::Line;
    }
    const int left = MsLeft(deadline);
    if (left == 0) return Read::TimedOut;
    if (cancel_ && *cancel_) return Read::Cancelled;
    pollfd ready{fromWorker_, POLLIN, 0};
    // In short steps, so that a cancel is seen soon.
    const int polled = poll(&ready, 1, std::min(left, kCancelLookMs));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) continue;  // the deadline is looked at above
    char buffer[4096];
    const ssize_t got = read(fromWorker_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Read::Ended;
    pending_.append(buffer, static_cast<size_t>(got));
  }
}

void OfficeConverter::End(int graceMs) {
  // Without its input the worker ends LibreOffice and cleans up after itself.
  close(toWorker_);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(graceMs);
  while (!HasEnded(pid_) && MsLeft(deadline) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Whatever it started and left behind goes with it.
  killpg(pid_, SIGKILL);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  close(fromWorker_);
  pid_ = -1;
  toWorker_ = fromWorker_ = -1;
  pending_.clear();
}
