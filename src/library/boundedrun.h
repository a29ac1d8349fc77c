// A program run as a child process within bounds: no shell, standard input and error
// on /dev/null, a time limit and a cap on its output. The text filters and the
// recognition of scanned pages run their programs through it.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Placeholders in an argument list, each replaced by what it names before the run.
inline const char* const kFileArgument = "%f";    // the file read
inline const char* const kPageArgument = "%p";    // a page's number, from 1
inline const char* const kOutputArgument = "%o";  // where the program writes a file
inline const char* const kMemberArgument = "%m";  // a member of an archive

// argv with every placeholder that values names replaced.
std::vector<std::string> WithArguments(std::vector<std::string> argv,
                                       const std::vector<std::pair<const char*, std::string>>& values);

struct BoundedRun {
  // Failed: it ended with another status or could not start.
  enum Ending { Ended, Failed, TimedOut, Cancelled } ending = Failed;
  // When Ended: what it wrote, or the first maxBytes of it when it wrote more (it is
  // then stopped).
  std::string output;
};

// Runs argv and waits for it at most timeoutMs; then, or when cancel is set, it is
// killed. niceness above 0 runs it (and all it starts) that much nicer, for work that
// may take the processor for long.
BoundedRun RunBounded(const std::vector<std::string>& argv, int timeoutMs, size_t maxBytes,
                      const std::atomic<bool>* cancel = nullptr, int niceness = 0);
