#include "update/downfile.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

  // Flushes, closes and renames the file over target.
  bool Commit(const std::string& target) {
    const bool flushed = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!flushed || !closed) {
      error_ = std::string("cannot flush the temporary file: ") + std::strerror(errno);
      return false;
    }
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

// What the libcurl callbacks share during one transfer.
struct Transfer {
  PartFile* part = nullptr;
  const TBindStatusCallback* listener = nullptr;
  const std::string* source = nullptr;
  uint64_t maxBytes = 0;
  uint64_t received = 0;
  curl_off_t reported = -1;
  bool tooLarge = false;
  bool writeFailed = false;
  std::exception_ptr raised;  // from the progress handler; never thrown through libcurl
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->received + n > t->maxBytes) {
    t->tooLarge = true;
    return 0;
  }
  if (!t->part->Write(data, n)) {
    t->writeFailed = true;
    return 0;
  }
  t->received += n;
  return n;
}

int ReportProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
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

// Runs the transfer into part; true on a complete body with a success status.
bool Fetch(const std::string& source, Transfer& t, long stallSeconds, std::string& error) {
  EnsureCurlInitialised();
  CURL* curl = curl_easy_init();
  if (!curl) {
    error = "cannot start the transfer";
    return false;
  }
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, source.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, stallSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBytes));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ReportProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);

  if (t.raised) std::rethrow_exception(t.raised);
  if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
    error = "stopped: the file is larger than the " + std::to_string(t.maxBytes) + " bytes allowed";
    return false;
  }
  if (t.writeFailed) {
    error = t.part->error();
    return false;
  }
  if (rc != CURLE_OK) {
    error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    return false;
  }
  // file addresses answer 0; web addresses must answer 2xx (redirects were followed).
  if (status != 0 && (status < 200 || status > 299)) {
    error = "the server answered status " + std::to_string(status);
    return false;
  }
  return true;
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
  callback_.progressHandler = OnProgress;
  callback_.completionHandler = OnComplete;
  bool blStatus = false;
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
      if (Fetch(SourceFile, t, stallSeconds_, ErrMessage)) {
        callback_.OnProgress(t.received, t.received, BindStatusEndDownloadData, SourceFile);
        blStatus = part.Commit(DestFile);
        if (!blStatus) ErrMessage = part.error();
      }
    }
  } catch (const std::exception& e) {
    blStatus = false;
    ErrMessage = e.what();
  }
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
