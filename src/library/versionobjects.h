// The objects of the version store (versionstore.h): each chunk of content once,
// named by its SHA-256, as the file objects/ab/abcdef… (the first two digits make
// the folder, so that no folder holds too many). An object file is one byte saying
// how the content is kept, then the content: as it is, or compressed with zstd when
// that is smaller. An object is written whole under a temporary name and renamed
// into place, so a name never stands for half an object.
//
// Objects are not flushed one by one: the store flushes the file system once
// (Sync) before its index names them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

class VersionObjects {
 public:
  // storeFolder ends in "/": the objects go below its objects/, temporary files in it.
  explicit VersionObjects(std::string storeFolder);

  struct Stored {
    std::string hash;
    int64_t bytesWritten = 0;  // 0 when the object was there already
  };
  // Stores content (at most kMaxChunk bytes) unless its object is there, in which
  // case the object's modification time is brought to now (see RemoveUnnamed);
  // nothing when it could not be written (Error says why).
  std::optional<Stored> Put(std::string_view content);
  // Appends the content of an object to out, checked against its name; false when
  // it is missing, unreadable or damaged (Error says which), out as it was.
  bool AppendTo(const std::string& hash, std::string& out) const;
  // AppendTo without the check against its name, for a reader that checks the
  // whole it builds: false only when it is missing, unreadable or not an object.
  bool AppendUnchecked(const std::string& hash, std::string& out) const;
  // Whether the object's file is there (not whether it is sound).
  bool Has(const std::string& hash) const;
  // Flushes what was written to disk; false when the system could not.
  bool Sync();

  // Every object's name with the bytes its file takes.
  std::map<std::string, int64_t> List() const;

  // Removes the objects of the store folder that named does not hold, and
  // temporary files of ended processes; false, with why, when one could not be
  // removed. Given a time (ns since the epoch), it may run on another thread while
  // the store captures: an object modified since then is kept (Put brings an object
  // it takes up again to now), and each object is first moved aside and looked at
  // again there, so that one Put takes up meanwhile is put back, never lost.
  static bool RemoveUnnamed(const std::string& storeFolder, const std::set<std::string>& named,
                            std::optional<int64_t> keepModifiedSinceNs, std::string& why);

  const std::string& Error() const { return error_; }
  // The store's folder, as given.
  const std::string& Folder() const { return storeFolder_; }

 private:
  std::string PathOf(const std::string& hash) const;
  // Keeps why for Error; the answer of a call that failed.
  std::nullopt_t Fail(std::string why) const;

  // zstd's contexts, kept from one object to the next.
  struct ZstdFree {
    void operator()(ZSTD_CCtx_s* c) const;
    void operator()(ZSTD_DCtx_s* d) const;
  };

  std::string storeFolder_;
  std::string objectsFolder_;
  std::unique_ptr<ZSTD_CCtx_s, ZstdFree> compressor_;
  std::unique_ptr<ZSTD_DCtx_s, ZstdFree> decompressor_;
  mutable std::string file_;  // the object file last read, its room kept for the next
  mutable std::string error_;
};
