#include "platform/fsops.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path P(const std::string& s) { return fs::path(s); }

thread_local std::string lastFileError;

// Records a failure for LastFileError; false.
bool Failed(const std::string& what, const std::string& reason) {
  lastFileError = what + ": " + reason;
  return false;
}
bool Failed(const std::string& what, const std::error_code& ec) { return Failed(what, ec.message()); }

std::string FromTo(const std::string& from, const std::string& to) { return from + " → " + to; }

// The folder itself, never what a link named with a trailing "/" points to.
fs::path NoTrailingSlash(const std::string& s) {
  size_t end = s.size();
  while (end > 1 && s[end - 1] == '/') --end;
  return fs::path(s.substr(0, end));
}

// Writes all bytes to a descriptor, retrying short writes.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

constexpr const char* kTempPrefix = ".pellico-";
constexpr const char* kTempSuffix = ".tmp";

// Flushes a folder's entries, so that a new name in it survives a power cut.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The file that a write to path replaces: the file a link names (through every link
// in turn), so that the link stays and the file it stands for gets the new content.
fs::path FileBehindLinks(const std::string& path) {
  constexpr int kMaxLinks = 40;  // as the kernel follows them
  fs::path file = P(path);
  std::error_code ec;
  for (int i = 0; i < kMaxLinks && fs::is_symlink(fs::symlink_status(file, ec)); ++i) {
    const fs::path target = fs::read_symlink(file, ec);
    if (ec) break;
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  return file;
}

}  // namespace

const std::string& LastFileError() { return lastFileError; }

std::string TempFileName() {
  // Atomic: the version store writes its objects off the interface thread.
  static std::atomic<unsigned> counter = 0;
  return kTempPrefix + std::to_string(::getpid()) + "-" + std::to_string(++counter) + kTempSuffix;
}

bool NamedByEndedProcess(const std::string& name, const std::string& prefix) {
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  const size_t dash = name.find('-', prefix.size());
  const std::string pid = name.substr(prefix.size(), dash == std::string::npos ? 0 : dash - prefix.size());
  if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos ||
      dash + 1 >= name.size())
    return false;
  // A process that still runs, or that we may not signal, keeps what it named.
  return ::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH;
}

void RemoveStaleTempFiles(const std::string& folder) {
  const std::string suffix = kTempSuffix;
  std::error_code ec;
  for (fs::directory_iterator it(P(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    const std::string counter = name.substr(name.rfind('-') + 1, name.size() - suffix.size() - name.rfind('-') - 1);
    if (counter.empty() || counter.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code e;
    if (NamedByEndedProcess(name, kTempPrefix) && fs::is_regular_file(it->symlink_status(e))) fs::remove(it->path(), e);
  }
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(P(folder), ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  return names;
}

std::string ExecutableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  std::string dir = exe.parent_path().string();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  size_t end = a.size();
  while (end > 1 && a[end - 1] == '/') --end;
  size_t start = 0;
  while (start < b.size() && b[start] == '/') ++start;
  return a.substr(0, end) + "/" + b.substr(start);
}

std::string FileNamePart(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(P(path), ec);
}

bool FolderExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(P(path), ec);
}

bool CopyFileReplace(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (!fs::is_regular_file(P(from), ec)) return Failed(from, ec ? ec.message() : "not a file");
  if (fs::equivalent(P(from), P(to), ec)) return true;
  const bool copied = fs::copy_file(P(from), P(to), fs::copy_options::overwrite_existing, ec);
  if (ec || !copied) return Failed(FromTo(from, to), ec ? ec.message() : "not copied");
  return true;
}

bool RenamePath(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(P(from), P(to), ec);
  return !ec || Failed(FromTo(from, to), ec);
}

bool DeleteFilePath(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(P(path), ec))) return Failed(path, "a folder, not a file");
  const bool removed = fs::remove(P(path), ec);
  if (ec || !removed) return Failed(path, ec ? ec.message() : "no such file");
  return true;
}

bool CreateFolder(const std::string& path) {
  std::error_code made;
  fs::create_directories(P(path), made);
  std::error_code ec;
  if (fs::is_directory(P(path), ec)) return true;
  return Failed(path, made ? made.message() : "not a folder");
}

bool WriteFileAtomic(const std::string& named, const std::string& bytes, std::string* error, unsigned newFileMode) {
  const std::string path = FileBehindLinks(named).string();
  const fs::path folder = P(path).parent_path();
  RemoveStaleTempFiles(folder.empty() ? "." : folder.string());
  const std::string temp = (folder / TempFileName()).string();
  auto fail = [&](const char* what) {
    const std::string reason = std::string(what) + ": " + std::strerror(errno);
    if (error) *error = reason;
    ::unlink(temp.c_str());
    return Failed(path, reason);
  };
  struct stat old {};
  const bool replacing = ::stat(path.c_str(), &old) == 0;
  const mode_t mode = replacing ? (old.st_mode & 07777) : static_cast<mode_t>(newFileMode);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    const std::string reason = std::string("cannot create file: ") + std::strerror(errno);
    if (error) *error = reason;
    return Failed(path, reason);
  }
  // The mode is set again past the umask. The owner follows where the system allows;
  // where it does not, the file stays ours.
  ::fchmod(fd, mode);
  if (replacing && ::fchown(fd, old.st_uid, old.st_gid) != 0) errno = 0;
  if (!WriteAll(fd, bytes.data(), bytes.size())) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return fail("cannot write file");
  }
  if (::fsync(fd) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return fail("cannot flush file");
  }
  if (::close(fd) != 0) return fail("cannot close file");
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot replace file");
  SyncFolder(folder);
  return true;
}

bool MayReplaceFile(const std::string& named) {
  const std::string path = FileBehindLinks(named).string();
  const fs::path folder = P(path).parent_path();
  if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) return false;
  return ::access(path.c_str(), W_OK) == 0 || errno == ENOENT;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(P(path), std::ios::binary);
  if (!in) return Failed(path, std::strerror(errno));
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return Failed(path, "cannot tell its size");
  in.seekg(0, std::ios::beg);
  bytes.resize(static_cast<size_t>(size));
  in.read(bytes.data(), size);
  return static_cast<bool>(in) || in.gcount() == size || Failed(path, std::strerror(errno));
}

SmallFileRead ReadSmallFile(const std::string& path, size_t maxBytes, std::string& bytes) {
  bytes.clear();
  std::ifstream in(P(path), std::ios::binary);
  if (!in) return SmallFileRead::Unreadable;
  // Read, not sized first: a file may grow meanwhile, and some tell no size.
  bytes.resize(maxBytes + 1);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) {
    bytes.clear();
    return SmallFileRead::Unreadable;
  }
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (bytes.size() <= maxBytes) return SmallFileRead::Read;
  bytes.clear();
  return SmallFileRead::TooLarge;
}

bool DeleteFolderTree(const std::string& path) {
  if (path.empty()) return Failed(path, "no folder named");
  std::error_code ec;
  const fs::path root = NoTrailingSlash(path);
  // A link named as the folder is not followed: it is not a folder of ours.
  if (!fs::is_directory(fs::symlink_status(root, ec))) return Failed(path, ec ? ec.message() : "not a folder");
  // A read-only folder is still removed, as its owner asked for the whole tree.
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::directory_iterator it(root, ec);
  if (ec) return Failed(path, ec);
  for (const fs::directory_entry& entry : it) {
    std::error_code e;
    // symlink_status: a link to a folder is removed as a link, never walked into.
    // What stays in it keeps the folder, which is told below.
    if (fs::is_directory(fs::symlink_status(entry.path(), e))) {
      (void)DeleteFolderTree(entry.path().string());
    } else {
      fs::remove(entry.path(), e);
    }
  }
  fs::remove(root, ec);
  std::error_code gone;
  if (!fs::exists(fs::symlink_status(root, gone))) return true;
  return Failed(path, ec ? ec.message() : "not removed");
}

bool CopyFolderTree(const std::string& source, const std::string& target) {
  if (source.empty()) return Failed(source, "no folder named");
  std::error_code ec;
  const fs::path src = NoTrailingSlash(source);
  if (!fs::is_directory(fs::symlink_status(src, ec))) return Failed(source, ec ? ec.message() : "not a folder");
  fs::directory_iterator it(src, ec);
  if (ec) return Failed(source, ec);
  if (!CreateFolder(target)) return false;
  const fs::path dst = P(target);
  std::string firstFailure;
  for (const fs::directory_entry& entry : it) {
    std::error_code e;
    const fs::file_status st = fs::symlink_status(entry.path(), e);
    const fs::path to = dst / entry.path().filename();
    bool copied = true;
    if (fs::is_directory(st)) {
      copied = CopyFolderTree(entry.path().string(), to.string());
    } else if (fs::is_regular_file(st)) {
      // Never write through a link that stands in the target.
      if (fs::is_symlink(fs::symlink_status(to, e))) fs::remove(to, e);
      fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing, e);
      copied = !e || Failed(FromTo(entry.path().string(), to.string()), e);
    }
    // Links and special files are not copied: they could lead out of the tree.
    if (!copied && firstFailure.empty()) firstFailure = lastFileError;
  }
  if (firstFailure.empty()) return true;
  lastFileError = firstFailure;
  return false;
}

bool IsSafeFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.size() <= kMaxFileNameBytes &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}
