// A program run as a child process of a benchmark, alone, so that its peak memory is
// its own: the resident set's high-water mark of that child (getrusage's maxrss as
// wait4 reports it), and its time from start to end.
//
// A child's maxrss starts from its parent's high-water mark (the child shares the
// parent's memory until it starts the program), so the benchmark itself must stay
// small while it measures: what is large is made in a child of its own (InChild), and
// OwnPeakKb tells how large the benchmark has been.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

struct ChildRun {
  double seconds = 0;
  long peakKb = 0;
  int exitCode = -1;  // -1 when it did not end by exiting
};

// Runs argv[0] with the arguments, standard input and output on /dev/null. Ends the
// benchmark when the program cannot be started.
inline ChildRun RunChild(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  ChildRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKb = usage.ru_maxrss;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Runs the step in a child process, so that what it allocates never counts in the
// benchmark's memory. Ends the benchmark when the step fails (exits other than 0).
inline void InChild(const std::function<void()>& step) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    step();
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "a step in a child process failed\n");
    std::exit(1);
  }
}

// The benchmark's own high-water mark so far.
inline long OwnPeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}
