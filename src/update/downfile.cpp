#include "update/downfile.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <random>

namespace {

void EnsureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The temporary file of one download, beside its target; removed unless it was
// moved into place.
class PartFile {
 public:
  explicit PartFile(const std::string& target) {
    namespace fs = std::filesystem;
    const fs::path t(target);
    static std::mt19937_64 rng{std::random_device{}()};
    path_ =
        (t.parent_path() / ("." + t.filename().string() + ".part" + std::to_string(rng() % 1000000000ULL))).string();
    // 0666 before the umask: the new file gets the modes of any file the user creates.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) error_ = std::string("cannot create a temporary file beside the target: ") + std::strerror(errno);
  }
  ~PartFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

  bool Write(const char* data, size_t size) {
    while (size > 0) {
      ssize_t n = ::write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = std::string("cannot write the temporary file: ") + std::strerror(errno);
        return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  // Flushes and closes the file: the slow half of putting it in place, which a
  // runner may carry off the calling thread with the transfer.
  bool Flush() {
    const bool flushed = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!flushed || !closed) {
      error_ = std::string("cannot flush the temporary file: ") + std::strerror(errno);
      return false;
    }
    return true;
  }

  // Renames the flushed file over target.
  bool MoveTo(const std::string& target) {
    if (!MoveIntoPlace(path_, target, &error_)) return false;
    kept_ = true;
    return true;
  }

 private:
  std::string path_;
  std::string error_;
  int fd_ = -1;
  bool kept_ = false;
};

// How often a transfer that waits on the network looks at the cancel flag.
constexpr int kCancelPollMs = 50;

// One transfer: what the libcurl callbacks share, and what it ended with.
struct Transfer {
  PartFile* part = nullptr;
  const TBindStatusCallback* listener = nullptr;
  const std::string* source = nullptr;
  uint64_t maxBytes = 0;
  long stallSeconds = 0;
  const std::atomic<bool>* cancelled = nullptr;
  std::atomic<uint64_t>* received = nullptr;  // body bytes written
  std::atomic<uint64_t>* expected = nullptr;
  curl_off_t reported = -1;

  CURLcode rc = CURLE_OK;
  long status = 0;
  bool requestSent = false;
  bool tooLarge = false;
  bool writeFailed = false;
  bool flushed = false;
  std::string curlError;
  std::exception_ptr raised;  // thrown on the calling thread, never through libcurl
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (*t->received + n > t->maxBytes) {
    t->tooLarge = true;
    return 0;
  }
  if (!t->part->Write(data, n)) {
    t->writeFailed = true;
    return 0;
  }
  *t->received += n;
  return n;
}

int ReportProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  *t->expected = static_cast<uint64_t>(dltotal);
  if (dlnow == t->reported || dlnow == 0) return 0;
  const int status = t->reported < 0 ? BindStatusBeginDownloadData : BindStatusDownloadingData;
  t->reported = dlnow;
  try {
    t->listener->OnProgress(static_cast<uint64_t>(dlnow), static_cast<uint64_t>(dltotal), status, *t->source);
  } catch (...) {
    t->raised = std::current_exception();
    return 1;  // aborts the transfer
  }
  return 0;
}

// Runs the transfer through libcurl's multi interface, which waits on the network in
// short steps: a cancel ends it within kCancelPollMs, even while the server is silent.
CURLcode Perform(CURL* curl, const std::atomic<bool>& cancelled) {
  CURLM* multi = curl_multi_init();
  if (!multi) return CURLE_OUT_OF_MEMORY;
  curl_multi_add_handle(multi, curl);
  CURLcode rc = CURLE_ABORTED_BY_CALLBACK;
  for (int running = 1; !cancelled;) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      rc = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int queued = 0;
      const CURLMsg* done = curl_multi_info_read(multi, &queued);
      rc = done && done->msg == CURLMSG_DONE ? done->data.result : CURLE_FAILED_INIT;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, kCancelPollMs, nullptr);
  }
  curl_multi_remove_handle(multi, curl);
  curl_multi_cleanup(multi);
  return rc;
}

// Runs the transfer into t.part and records how it ended.
void Fetch(Transfer& t) {
  CURL* curl = curl_easy_init();
  if (!curl) {
    t.rc = CURLE_FAILED_INIT;
    return;
  }
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, t.source->c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, t.stallSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, t.stallSeconds);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBytes));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ReportProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

  t.rc = Perform(curl, *t.cancelled);
  long requestBytes = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.status);
  curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &requestBytes);
  curl_easy_cleanup(curl);
  t.requestSent = requestBytes > 0;
  t.curlError = errbuf[0] ? errbuf : curl_easy_strerror(t.rc);
}

// All of a download that may leave the calling thread: the transfer and the flush.
void RunTransfer(Transfer& t) noexcept {
  try {
    Fetch(t);
    if (t.rc == CURLE_OK && !t.tooLarge && !t.writeFailed) t.flushed = t.part->Flush();
  } catch (...) {
    t.raised = std::current_exception();
  }
}

// Why an ended transfer failed, with the error text; None when the body is complete
// and flushed.
TDownFailure FailureOf(const Transfer& t, std::string& error) {
  if (t.tooLarge || t.rc == CURLE_FILESIZE_EXCEEDED) {
    error = "stopped: the file is larger than the " + std::to_string(t.maxBytes) + " bytes allowed";
    return TDownFailure::Other;
  }
  if (t.writeFailed) {
    error = t.part->error();
    return TDownFailure::Other;
  }
  if (t.rc != CURLE_OK) {
    error = t.curlError;
    switch (t.rc) {
      case CURLE_COULDNT_RESOLVE_PROXY:
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_CONNECT:
        return TDownFailure::Unreachable;
      case CURLE_OPERATION_TIMEDOUT:
        return t.requestSent ? TDownFailure::NoAnswer : TDownFailure::Unreachable;
      default:
        return TDownFailure::Other;
    }
  }
  // file addresses answer 0; web addresses must answer 2xx (redirects were followed).
  if (t.status != 0 && (t.status < 200 || t.status > 299)) {
    error = "the server answered status " + std::to_string(t.status);
    return TDownFailure::Other;
  }
  if (!t.flushed) {
    error = t.part->error();
    return TDownFailure::Other;
  }
  return TDownFailure::None;
}

}  // namespace

void TBindStatusCallback::OnProgress(uint64_t progress, uint64_t progressMax, int statusCode,
                                     const std::string& statusText) const {
  if (progressHandler) progressHandler(progress, progressMax, statusCode, statusText);
}

bool TDownFile::DownLoad(const std::string& SourceFile, const std::string& DestFile) {
  return DownLoad(SourceFile, DestFile, maxBytes_);
}

bool TDownFile::DownLoad(const std::string& SourceFile, const std::string& DestFile, uint64_t maxBytes) {
  EnsureCurlInitialised();
  callback_.progressHandler = OnProgress;
  callback_.completionHandler = OnComplete;
  cancelled_ = false;
  received_ = 0;
  expected_ = 0;
  TDownFailure failure = TDownFailure::Other;
  std::string ErrMessage;
  try {
    PartFile part(DestFile);
    if (!part.ok()) {
      ErrMessage = part.error();
    } else {
      Transfer t;
      t.part = &part;
      t.listener = &callback_;
      t.source = &SourceFile;
      t.maxBytes = std::min(maxBytes, maxBytes_);
      t.stallSeconds = stallSeconds_;
      t.cancelled = &cancelled_;
      t.received = &received_;
      t.expected = &expected_;
      const std::function<void()> transfer = [&t] { RunTransfer(t); };
      if (runner_)
        runner_->Run(*this, SourceFile, transfer);
      else
        transfer();
      if (t.raised) std::rethrow_exception(t.raised);
      // A cancel that came after the transfer ended still leaves DestFile alone.
      if (cancelled_) {
        failure = TDownFailure::Cancelled;
        ErrMessage = "the download was cancelled";
      } else {
        failure = FailureOf(t, ErrMessage);
      }
      if (failure == TDownFailure::None) {
        callback_.OnProgress(received_, received_, BindStatusEndDownloadData, SourceFile);
        if (!part.MoveTo(DestFile)) {
          failure = TDownFailure::Other;
          ErrMessage = part.error();
        }
      }
    }
  } catch (const std::exception& e) {
    failure = TDownFailure::Other;
    ErrMessage = e.what();
  }
  const bool blStatus = failure == TDownFailure::None;
  lastFailure_ = failure;
  lastError_ = ErrMessage;
  if (callback_.completionHandler) callback_.completionHandler(SourceFile, DestFile, blStatus, ErrMessage);
  return blStatus;
}

bool MoveIntoPlace(const std::string& from, const std::string& to, std::string* error) {
  struct stat old {};
  if (::stat(to.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::chmod(from.c_str(), old.st_mode & 07777);
  if (::rename(from.c_str(), to.c_str()) != 0) {
    if (error) *error = std::string("cannot move the file into place: ") + std::strerror(errno);
    return false;
  }
  return true;
}
