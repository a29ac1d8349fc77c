#include "library/versionobjects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "library/chunker.h"
#include "platform/filestamp.h"
#include "platform/fsops.h"
#include "platform/sha256.h"

namespace fs = std::filesystem;

namespace {

// The first byte of an object file.
constexpr char kRaw = 0;
constexpr char kZstd = 1;
// zstd's default: most of what it gives on office files at a small cost to a capture.
constexpr int kZstdLevel = 3;
// No sound object file is larger: a chunk kept raw, or compressed at its worst.
constexpr size_t kMaxObjectFile = 1 + ZSTD_COMPRESSBOUND(kMaxChunk);

std::string SystemReason() { return std::strerror(errno); }

// Reads a whole object file into file; why not, when it cannot be read or is larger
// than any object. Without streams: a restore reads a thousand of them.
std::optional<std::string> ReadObjectFile(const std::string& path, std::string& file) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? "missing" : "cannot be read: " + SystemReason();
  std::optional<std::string> why;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a file";
  } else if (static_cast<uintmax_t>(st.st_size) > kMaxObjectFile) {
    why = "damaged";
  } else {
    file.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < file.size()) {
      const ssize_t n = ::read(fd, file.data() + done, file.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (done < file.size()) why = "cannot be read: " + SystemReason();
  }
  ::close(fd);
  return why;
}

// Appends the content of a zstd frame of at most kMaxChunk bytes to out; false for
// anything else.
bool Unpack(ZSTD_DCtx* decompressor, std::string_view packed, std::string& out) {
  const unsigned long long size = ZSTD_getFrameContentSize(packed.data(), packed.size());
  if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR || size > kMaxChunk) return false;
  const size_t start = out.size();
  out.resize(start + static_cast<size_t>(size));
  const size_t n =
      ZSTD_decompressDCtx(decompressor, out.data() + start, out.size() - start, packed.data(), packed.size());
  return !ZSTD_isError(n) && n == out.size() - start;
}

}  // namespace

void VersionObjects::ZstdFree::operator()(ZSTD_CCtx_s* c) const { ZSTD_freeCCtx(c); }
void VersionObjects::ZstdFree::operator()(ZSTD_DCtx_s* d) const { ZSTD_freeDCtx(d); }

VersionObjects::VersionObjects(std::string storeFolder)
    : storeFolder_(std::move(storeFolder)),
      objectsFolder_(storeFolder_ + "objects/"),
      compressor_(ZSTD_createCCtx()),
      decompressor_(ZSTD_createDCtx()) {}

std::string VersionObjects::PathOf(const std::string& hash) const {
  return objectsFolder_ + hash.substr(0, 2) + "/" + hash;
}

bool VersionObjects::Has(const std::string& hash) const { return FileExists(PathOf(hash)); }

std::nullopt_t VersionObjects::Fail(std::string why) const {
  error_ = std::move(why);
  return std::nullopt;
}

std::optional<VersionObjects::Stored> VersionObjects::Put(std::string_view content) {
  Stored stored{Sha256Hex(content)};
  const std::string path = PathOf(stored.hash);
  // Touched, so that a collection running meanwhile keeps it (RemoveUnnamed).
  if (::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) == 0 || (errno != ENOENT && FileExists(path))) return stored;

  std::string file(1 + ZSTD_compressBound(content.size()), '\0');
  const size_t packed = ZSTD_compressCCtx(compressor_.get(), file.data() + 1, file.size() - 1, content.data(),
                                          content.size(), kZstdLevel);
  if (!ZSTD_isError(packed) && packed < content.size()) {
    file[0] = kZstd;
    file.resize(1 + packed);
  } else {
    file.assign(1, kRaw);
    file.append(content);
  }

  const std::string temp = storeFolder_ + TempFileName();
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) {
    const std::string why = temp + ": cannot write: " + SystemReason();
    (void)DeleteFilePath(temp);  // best effort: a collection after this process removes what is left
    return Fail(why);
  }
  if (!CreateFolder(fs::path(path).parent_path().string()) || !RenamePath(temp, path)) {
    const std::string why = LastFileError();
    (void)DeleteFilePath(temp);
    return Fail(why);
  }
  stored.bytesWritten = static_cast<int64_t>(file.size());
  return stored;
}

bool VersionObjects::AppendTo(const std::string& hash, std::string& out) const {
  const size_t start = out.size();
  if (!AppendUnchecked(hash, out)) return false;
  if (Sha256Hex(std::string_view(out).substr(start)) == hash) return true;
  out.resize(start);
  Fail(PathOf(hash) + ": damaged");
  return false;
}

bool VersionObjects::AppendUnchecked(const std::string& hash, std::string& out) const {
  const std::string path = PathOf(hash);
  if (const std::optional<std::string> why = ReadObjectFile(path, file_)) {
    Fail(path + ": " + *why);
    return false;
  }
  const size_t start = out.size();
  bool unpacked = false;
  if (!file_.empty() && file_[0] == kRaw) {
    out.append(file_, 1);
    unpacked = true;
  }
  if (!file_.empty() && file_[0] == kZstd)
    unpacked = Unpack(decompressor_.get(), std::string_view(file_).substr(1), out);
  if (unpacked) return true;
  out.resize(start);
  Fail(path + ": damaged");
  return false;
}

bool VersionObjects::Sync() {
  // One flush of the file system for all the objects of a capture: a flush of each
  // would wait for the disk once per chunk.
  const int fd = ::open(storeFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::syncfs(fd) == 0;
  if (!synced) Fail(storeFolder_ + ": cannot flush to disk: " + SystemReason());
  if (fd >= 0) ::close(fd);
  return synced;
}

std::map<std::string, int64_t> VersionObjects::List() const {
  std::map<std::string, int64_t> objects;
  std::error_code ec;
  for (fs::directory_iterator group(objectsFolder_, ec), end; !ec && group != end; group.increment(ec)) {
    const std::string prefix = group->path().filename().string();
    std::error_code e;
    for (fs::directory_iterator it(group->path(), e); !e && it != end; it.increment(e)) {
      const std::string name = it->path().filename().string();
      std::error_code sized;
      const uintmax_t bytes = it->file_size(sized);
      if (IsSha256Hex(name) && name.compare(0, 2, prefix) == 0 && !sized) objects[name] = static_cast<int64_t>(bytes);
    }
  }
  return objects;
}

bool VersionObjects::RemoveUnnamed(const std::string& storeFolder, const std::set<std::string>& named,
                                   std::optional<int64_t> keepModifiedSinceNs, std::string& why) {
  VersionObjects objects(storeFolder);
  bool removed = true;
  const auto failed = [&] {
    if (removed) why = LastFileError();
    removed = false;
  };
  for (const auto& [hash, bytes] : objects.List()) {
    if (named.count(hash)) continue;
    const std::string path = objects.PathOf(hash);
    if (!keepModifiedSinceNs) {
      if (!DeleteFilePath(path)) failed();
      continue;
    }
    if (StampOf(path).modifiedNs >= *keepModifiedSinceNs) continue;
    const std::string aside = storeFolder + TempFileName();
    if (!RenamePath(path, aside)) continue;  // gone meanwhile, or to be removed next time
    // Put touches before it names an object: one touched now goes back. A Put that
    // found it away wrote it anew, the same content.
    if (StampOf(aside).modifiedNs >= *keepModifiedSinceNs) {
      if (!RenamePath(aside, path)) failed();
    } else if (!DeleteFilePath(aside)) {
      failed();
    }
  }
  RemoveStaleTempFiles(storeFolder);
  return removed;
}
