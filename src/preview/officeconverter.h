// One long-lived LibreOffice, run without a display at the lowest priority, that
// converts the first page of office files (.doc, .xls, .ppt, …) to PDF for their
// previews. It is started at the first conversion and kept for the next ones; a file
// it takes longer than the time limit over ends it (killed with everything it
// started), the file is told as failed, and the next conversion starts it anew.
//
// The worker is a program that speaks lines: it writes "ready" once it can convert;
// then, for each request "PDF<TAB>FILE", it writes the first page of FILE to PDF and
// answers "ok", or "fail REASON". The default worker is pellico-office-worker
// beside the programs, which drives LibreOffice through its UNO bridge; tests give
// one of their own.
#pragma once

#include <sys/types.h>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

class OfficeConverter {
 public:
  struct Options {
    std::vector<std::string> argv;  // the worker and its arguments
    int startMs = 60000;            // until it says "ready"
    int perFileMs = 30000;          // for one file
  };
  // The worker beside the programs in programDir (ending in "/") driving the
  // LibreOffice found on PATH; nothing when LibreOffice (or the worker, or the
  // Python bridge it needs) is not installed.
  static std::optional<Options> Find(const std::string& programDir);

  explicit OfficeConverter(Options options);
  // Ends the worker.
  ~OfficeConverter();
  OfficeConverter(const OfficeConverter&) = delete;
  OfficeConverter& operator=(const OfficeConverter&) = delete;

  // Writes the first page of file as a PDF to pdf, replacing any file there. False
  // with the reason when the worker could not start, failed on the file or ran out of
  // time (it is then ended). Used from one thread at a time; cancel, when given and
  // set from any thread, ends the worker at once (as a failure).
  bool ConvertToPdf(const std::string& file, const std::string& pdf, std::string& why,
                    const std::atomic<bool>* cancel = nullptr);
  // Ends the worker now, after a few seconds at most for it to close LibreOffice and
  // remove its profile; the next conversion starts it again.
  void Stop();
  // Whether the worker is running (for tests).
  bool Running() const { return pid_ > 0; }

 private:
  using Clock = std::chrono::steady_clock;
  enum class Read { Line, TimedOut, Ended, Cancelled };

  // Starts the worker and waits until it is ready; ended again when it is not.
  bool Start(std::string& why);
  // The worker's next line, without its end.
  Read ReadLine(Clock::time_point deadline, std::string& line);
  // A read that brought no line ends the worker, saying why (what the worker did, in
  // the words given for a time-out and for its end); false for a line.
  bool EndedWithout(Read read, const std::string& timedOut, const std::string& ended, std::string& why);
  // Closes the worker's input, lets it end on its own for up to graceMs, then kills
  // its process group and reaps it.
  void End(int graceMs);

  Options options_;
  pid_t pid_ = -1;
  int toWorker_ = -1;
  int fromWorker_ = -1;
  std::string pending_;                        // what the worker wrote beyond the last line read
  const std::atomic<bool>* cancel_ = nullptr;  // of the conversion under way
};
