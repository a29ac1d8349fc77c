#include "library/versionstore.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <string_view>
#include <utility>

#include "library/chunker.h"
#include "library/versionthinning.h"
#include "platform/filestamp.h"
#include "platform/fsops.h"
#include "platform/sha256.h"

namespace fs = std::filesystem;

namespace {

std::string NoVersion(int32_t id, int32_t k) {
  return "document " + std::to_string(id) + " has no version " + std::to_string(k);
}

// Where version k stands in the document's history; nothing when it has none.
std::optional<size_t> PlaceOf(const VersionIndex& index, int32_t id, int32_t k) {
  const auto doc = index.find(id);
  if (doc == index.end()) return std::nullopt;
  const std::vector<Version>& versions = doc->second.versions;
  const auto it =
      std::lower_bound(versions.begin(), versions.end(), k, [](const Version& v, int32_t key) { return v.k < key; });
  if (it == versions.end() || it->k != k) return std::nullopt;
  return static_cast<size_t>(it - versions.begin());
}

// Takes the versions out of the index, and a document left without any with them.
void Drop(VersionIndex& index, const std::vector<VersionRef>& refs) {
  for (const VersionRef& ref : refs) {
    const std::optional<size_t> at = PlaceOf(index, ref.id, ref.k);
    if (!at) continue;
    std::vector<Version>& versions = index[ref.id].versions;
    versions.erase(versions.begin() + static_cast<std::ptrdiff_t>(*at));
    if (versions.empty()) index.erase(ref.id);
  }
}

bool StampShows(const SeenFile& seen, const FileStamp& stamp) {
  return stamp.exists && seen.size == stamp.size && seen.modifiedNs == stamp.modifiedNs && seen.inode == stamp.inode;
}

}  // namespace

int64_t VersionStore::SystemClock() { return static_cast<int64_t>(std::time(nullptr)); }

VersionStore::VersionStore(const std::string& documentFolder, Clock clock)
    : folder_(documentFolder + kVersionFolderName + "/"), clock_(std::move(clock)), objects_(folder_) {
  if (!FileExists(IndexPath())) return;
  std::string text;
  std::optional<VersionIndex> read;
  if (ReadWholeFile(IndexPath(), text)) read = ParseIndex(text);
  if (read)
    index_ = std::move(*read);
  else
    indexDamaged_ = true;
}

VersionStore::Captured VersionStore::Capture(int32_t id, const std::string& path, VersionSource source) {
  const FileStamp before = StampOf(path);
  std::string bytes;
  if (!before.exists) {
    Fail(path + ": no such file");
    return Captured::Failed;
  }
  if (!ReadWholeFile(path, bytes)) {
    Fail(LastFileError());
    return Captured::Failed;
  }
  // A file written meanwhile may have been read half old, half new.
  if (StampOf(path) != before) {
    Fail(path + ": changed while it was read");
    return Captured::Failed;
  }

  VersionIndex next = index_;
  DocumentHistory& history = next[id];
  const SeenFile seen{before.size, before.modifiedNs, before.inode, Sha256Hex(bytes)};
  if (!history.versions.empty() && history.versions.back().sha256 == seen.sha256) {
    if (history.seen == seen) return Captured::Same;
    history.seen = seen;
    return Commit(std::move(next)) ? Captured::Same : Captured::Failed;
  }

  if (!MakeFolder()) return Captured::Failed;
  Version version;
  version.k = history.versions.empty() ? 1 : history.versions.back().k + 1;
  version.time = clock_();
  version.size = static_cast<int64_t>(bytes.size());
  version.sha256 = seen.sha256;
  version.file = FileNamePart(path);
  version.source = source;
  bool wrote = false;
  size_t start = 0;
  for (const size_t end : ChunkEnds(bytes)) {
    const std::optional<VersionObjects::Stored> stored =
        objects_.Put(std::string_view(bytes).substr(start, end - start));
    if (!stored) {
      Fail(objects_.Error());
      return Captured::Failed;
    }
    version.chunks.push_back(stored->hash);
    wrote = wrote || stored->bytesWritten > 0;
    start = end;
  }
  if (wrote && batches_ > 0) {
    unsynced_ = true;
  } else if (wrote && !objects_.Sync()) {
    Fail(objects_.Error());
    return Captured::Failed;
  }
  history.versions.push_back(std::move(version));
  history.seen = seen;
  return Commit(std::move(next)) ? Captured::New : Captured::Failed;
}

bool VersionStore::SeenAsNewest(int32_t id, const FileStamp& stamp) const {
  const auto doc = index_.find(id);
  if (doc == index_.end()) return false;
  const DocumentHistory& history = doc->second;
  return history.seen && !history.versions.empty() && history.seen->sha256 == history.versions.back().sha256 &&
         StampShows(*history.seen, stamp);
}

bool VersionStore::SeenAsNewestAnywhere(const FileStamp& stamp) const {
  if (seenInodesStale_) {
    seenInodes_.clear();
    for (const auto& [id, history] : index_)
      if (history.seen) seenInodes_[history.seen->inode] = id;
    seenInodesStale_ = false;
  }
  const auto it = seenInodes_.find(stamp.inode);
  return it != seenInodes_.end() && SeenAsNewest(it->second, stamp);
}

VersionStore::Captured VersionStore::CaptureIfChanged(int32_t id, const std::string& path, VersionSource source) {
  return SeenAsNewest(id, StampOf(path)) ? Captured::Same : Capture(id, path, source);
}

std::vector<Version> VersionStore::Versions(int32_t id) const {
  const auto doc = index_.find(id);
  if (doc == index_.end()) return {};
  return {doc->second.versions.rbegin(), doc->second.versions.rend()};
}

const Version* VersionStore::Find(int32_t id, int32_t k) const {
  const std::optional<size_t> at = PlaceOf(index_, id, k);
  return at ? &index_.at(id).versions[*at] : nullptr;
}

std::optional<std::string> VersionStore::Read(int32_t id, int32_t k) const {
  const Version* version = Find(id, k);
  if (!version) {
    Fail(NoVersion(id, k));
    return std::nullopt;
  }
  // The whole is checked against its hash, which stands for every object in it: only
  // when it fails are the objects checked one by one, to name the damaged one.
  std::string content;
  content.reserve(std::min(static_cast<size_t>(version->size), version->chunks.size() * kMaxChunk));
  for (const std::string& chunk : version->chunks) {
    if (!objects_.AppendUnchecked(chunk, content)) {
      Fail(objects_.Error());
      return std::nullopt;
    }
  }
  if (content.size() == static_cast<size_t>(version->size) && Sha256Hex(content) == version->sha256) return content;
  content.clear();
  for (const std::string& chunk : version->chunks)
    if (!objects_.AppendTo(chunk, content)) {
      Fail(objects_.Error());
      return std::nullopt;
    }
  Fail("version " + std::to_string(k) + " of document " + std::to_string(id) + " does not match its hash");
  return std::nullopt;
}

bool VersionStore::RestoreTo(int32_t id, int32_t k, const std::string& path) {
  const std::optional<std::string> content = Read(id, k);
  if (!content) return false;
  if (FileExists(path) && CaptureIfChanged(id, path, VersionSource::Restore) == Captured::Failed) return false;
  return WriteFileAtomic(path, *content) || Fail(LastFileError());
}

bool VersionStore::Label(int32_t id, int32_t k, const std::string& text) {
  const std::optional<size_t> at = PlaceOf(index_, id, k);
  if (!at) return Fail(NoVersion(id, k));
  VersionIndex next = index_;
  next[id].versions[*at].label = text;
  return Commit(std::move(next));
}

bool VersionStore::Delete(int32_t id, int32_t k) {
  if (!Find(id, k)) return Fail(NoVersion(id, k));
  VersionIndex next = index_;
  Drop(next, {{id, k}});
  return Commit(std::move(next));
}

bool VersionStore::DropHistory(int32_t id) {
  if (index_.find(id) == index_.end()) return true;
  VersionIndex next = index_;
  next.erase(id);
  return Commit(std::move(next));
}

bool VersionStore::CopyHistory(const VersionStore& from, int32_t fromId, int32_t toId) {
  if (&from == this && fromId == toId) return true;
  VersionIndex next = index_;
  const auto history = from.index_.find(fromId);
  if (history == from.index_.end()) {
    next.erase(toId);
    return Commit(std::move(next));
  }
  if (&from != this) {
    if (!MakeFolder()) return false;
    std::string content;
    for (const Version& v : history->second.versions)
      for (const std::string& chunk : v.chunks) {
        content.clear();
        if (!from.objects_.AppendTo(chunk, content)) return Fail(from.objects_.Error());
        if (!objects_.Put(content)) return Fail(objects_.Error());
      }
    if (batches_ > 0)
      unsynced_ = true;
    else if (!objects_.Sync())
      return Fail(objects_.Error());
  }
  next[toId] = {history->second.versions, std::nullopt};  // the copy's file is not the original's
  return Commit(std::move(next));
}

std::optional<std::vector<VersionRef>> VersionStore::Thin(std::optional<int64_t> capBytes) {
  std::optional<std::vector<VersionRef>> past = LetGo(capBytes, objects_.List());
  if (!past || !CollectGarbage()) return std::nullopt;
  return past;
}

std::optional<std::vector<VersionRef>> VersionStore::LetGo(std::optional<int64_t> capBytes,
                                                           const std::map<std::string, int64_t>& objectBytes) {
  VersionIndex next = index_;
  std::vector<VersionRef> past;
  const int64_t now = clock_();
  for (const auto& [id, history] : next)
    for (const int32_t k : VersionsPastAge(history.versions, now)) past.push_back({id, k});
  Drop(next, past);
  if (capBytes) {
    const std::vector<VersionRef> over = VersionsOverCap(next, objectBytes, *capBytes);
    Drop(next, over);
    past.insert(past.end(), over.begin(), over.end());
  }
  if (!past.empty() && !Commit(std::move(next))) return std::nullopt;
  return past;
}

std::set<std::string> VersionStore::NamedObjects() const {
  std::set<std::string> named;
  for (const auto& [id, history] : index_)
    for (const Version& v : history.versions) named.insert(v.chunks.begin(), v.chunks.end());
  return named;
}

bool VersionStore::CollectGarbage() {
  std::string why;
  return VersionObjects::RemoveUnnamed(folder_, NamedObjects(), std::nullopt, why) || Fail(why);
}

int64_t VersionStore::StoredBytes() const {
  int64_t total = 0;
  for (const auto& [hash, bytes] : objects_.List()) total += bytes;
  return total;
}

std::vector<VersionRef> VersionStore::Check() const {
  std::map<std::string_view, bool> sound;  // each object read once
  std::string content;
  std::vector<VersionRef> damaged;
  for (const auto& [id, history] : index_)
    for (const Version& v : history.versions) {
      bool whole = true;
      for (const std::string& chunk : v.chunks) {
        const auto [it, first] = sound.try_emplace(chunk);
        if (first) {
          content.clear();
          it->second = objects_.AppendTo(chunk, content);
        }
        whole = whole && it->second;
      }
      if (!whole) damaged.push_back({id, v.k});
    }
  return damaged;
}

bool VersionStore::MakeFolder() {
  if (FolderExists(folder_)) return true;
  if (!CreateFolder(folder_)) return Fail(LastFileError());
  std::error_code ec;
  fs::permissions(folder_, fs::perms::owner_all, ec);
  return !ec || Fail(folder_ + ": " + ec.message());
}

bool VersionStore::Commit(VersionIndex next) {
  if (batches_ == 0) return WriteIndex(std::move(next));
  index_ = std::move(next);
  seenInodesStale_ = true;
  unwritten_ = true;
  return true;
}

void VersionStore::Flush() {
  if (unsynced_ && !objects_.Sync()) {
    Fail(objects_.Error());
    return;
  }
  unsynced_ = false;
  if (unwritten_ && WriteIndex(index_)) unwritten_ = false;
}

bool VersionStore::WriteIndex(VersionIndex next) {
  if (!MakeFolder()) return false;
  if (indexDamaged_ && FileExists(IndexPath()) &&
      !RenamePath(IndexPath(), IndexPath() + ".damaged-" + std::to_string(clock_())))
    return Fail(LastFileError());
  indexDamaged_ = false;
  if (!WriteFileAtomic(IndexPath(), IndexText(next))) return Fail(LastFileError());
  index_ = std::move(next);
  seenInodesStale_ = true;
  return true;
}

bool VersionStore::Fail(std::string why) const {
  error_ = std::move(why);
  return false;
}
