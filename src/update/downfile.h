// The file downloader shared by Varnel and Update: one fetch of an address into a
// local file, with progress reports, a completion event and a cancel. DownLoad
// returns when the fetch has ended; a runner may carry the transfer to a thread of
// its own meanwhile, so that a window keeps answering.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// Progress: bytes so far, expected total (0 while unknown), status code, status text.
using TOnProgressEvent =
    std::function<void(uint64_t progress, uint64_t progressMax, int statusCode, const std::string& statusText)>;
// Completion: source address, target file, outcome, error text.
using TOnCompleteEvent = std::function<void(const std::string& SourceFile, const std::string& DestFile, bool blStatus,
                                            const std::string& ErrMessage)>;

// Status codes of the progress reports; the status text is the source address.
enum TBindStatus : int {
  BindStatusBeginDownloadData = 4,
  BindStatusDownloadingData = 5,
  BindStatusEndDownloadData = 6,
};

// The listener handed to every download: it carries the progress handler to the
// transfer and the completion handler to the end of DownLoad.
class TBindStatusCallback {
 public:
  TOnProgressEvent progressHandler;
  TOnCompleteEvent completionHandler;

  // Passes one progress report on to the handler, when one is set.
  void OnProgress(uint64_t progress, uint64_t progressMax, int statusCode, const std::string& statusText) const;
};

// Why the last download failed.
enum class TDownFailure {
  None,         // it succeeded
  Cancelled,    // Cancel() ended it
  Unreachable,  // no connection to the server: unknown name, refused, timed out
  NoAnswer,     // connected, then nothing moved for the stall time
  Other,        // anything else: an HTTP error status, the size cap, a local file
};

class TDownFile;

// Runs the transfer of each download until it has ended. Without one a download
// runs in place; a window runs it on a worker thread and keeps its event loop going.
class TTransferRunner {
 public:
  virtual ~TTransferRunner() = default;
  // transfer throws nothing and touches nothing but the download's own state.
  virtual void Run(TDownFile& downFile, const std::string& source, const std::function<void()>& transfer) = 0;
};

class TDownFile {
 public:
  static constexpr uint64_t kDefaultMaxBytes = 256ull * 1024 * 1024;
  static constexpr long kDefaultStallSeconds = 60;

  TOnCompleteEvent OnComplete;
  TOnProgressEvent OnProgress;

  // A body larger than this fails the download.
  void SetMaxBytes(uint64_t maxBytes) { maxBytes_ = maxBytes; }
  // A transfer (or connection attempt) that moves no byte for this long fails.
  void SetStallSeconds(long seconds) { stallSeconds_ = seconds; }

  // The runner of the later downloads; null runs them in place. Not owned.
  void SetRunner(TTransferRunner* runner) { runner_ = runner; }

  // Fetches SourceFile (http, https or file address) into DestFile. The body goes to
  // a temporary file beside DestFile, which is renamed over DestFile only when the
  // whole transfer succeeded and was not cancelled; otherwise DestFile is left as it
  // was. An HTTP error status is a failure. A std::exception raised by the progress
  // handler ends the transfer as a failure with its message as the error text; other
  // exceptions pass on. OnProgress reports the transfer on the thread the runner
  // gives it and its end on the calling thread; OnComplete, when set, is called on
  // the calling thread after every attempt. Returns the outcome.
  bool DownLoad(const std::string& SourceFile, const std::string& DestFile);
  // The same with the body capped at maxBytes as well: the transfer stops as soon as
  // the cap is passed, before the rest of the body is read.
  bool DownLoad(const std::string& SourceFile, const std::string& DestFile, uint64_t maxBytes);
  // The error text of the last download ("" after a success).
  const std::string& LastError() const { return lastError_; }
  TDownFailure LastFailure() const { return lastFailure_; }

  // From any thread: the running download stops within moments and fails as
  // cancelled, even when its transfer has just ended.
  void Cancel() { cancelled_ = true; }
  // From any thread: the running download's bytes so far and expected (0 while
  // unknown).
  uint64_t Received() const { return received_; }
  uint64_t Expected() const { return expected_; }

 private:
  TBindStatusCallback callback_;
  TTransferRunner* runner_ = nullptr;
  uint64_t maxBytes_ = kDefaultMaxBytes;
  long stallSeconds_ = kDefaultStallSeconds;
  std::string lastError_;
  TDownFailure lastFailure_ = TDownFailure::None;
  std::atomic<bool> cancelled_ = false;
  std::atomic<uint64_t> received_ = 0;
  std::atomic<uint64_t> expected_ = 0;
};

// Renames from over to. When to already exists its permission bits carry over to the
// new file, so a replaced program stays executable.
bool MoveIntoPlace(const std::string& from, const std::string& to, std::string* error = nullptr);
