// The file downloader shared by Varnel and Update: one blocking fetch of an address
// into a local file, with progress reports and a completion event.
#pragma once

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

  // Fetches SourceFile (http, https or file address) into DestFile. The body goes to
  // a temporary file beside DestFile, which is renamed over DestFile only when the
  // whole transfer succeeded; otherwise DestFile is left as it was. An HTTP error
  // status is a failure. A std::exception raised by the progress handler ends the
  // transfer as a failure with its message as the error text; other exceptions pass
  // on. OnComplete, when set, is called after every attempt. Returns the outcome.
  bool DownLoad(const std::string& SourceFile, const std::string& DestFile);
  // The same with the body capped at maxBytes as well: the transfer stops as soon as
  // the cap is passed, before the rest of the body is read.
  bool DownLoad(const std::string& SourceFile, const std::string& DestFile, uint64_t maxBytes);
  // The error text of the last download ("" after a success).
  const std::string& LastError() const { return lastError_; }

 private:
  TBindStatusCallback callback_;
  uint64_t maxBytes_ = kDefaultMaxBytes;
  long stallSeconds_ = kDefaultStallSeconds;
  std::string lastError_;
};

// Renames from over to. When to already exists its permission bits carry over to the
// new file, so a replaced program stays executable.
bool MoveIntoPlace(const std::string& from, const std::string& to, std::string* error = nullptr);
