/*
 * Keeps the history of a library's documents. A capture reads a document's file (Prepare), stores
 * its chunks as objects, and then decides in Take whether a new version is due before adding it to
 * the in-memory index. Every change of the index goes through Commit or CommitDocument. These
 * write it at once or, when Deferred(), mark it unwritten and the objects unsynced for Flush,
 * which syncs the objects before it writes the index that names them. seenInodes_ is a lookup by
 * inode, rebuilt lazily after any index change. Thinning drops versions first and then collects
 * every object that no index, conflict copies included, names.
 */
#include "library/versionstore.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <span>
#include <string_view>
#include <thread>
#include <utility>

#include "library/chunker.h"
#include "library/conflictnames.h"
#include "library/versionthinning.h"
#include "library/versionunion.h"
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
  // A binary search by k works only because versions stand in rising k. For versions 1, 2, 5 and a
  // key of 3, lower_bound lands on 5, whose k differs, so the answer is nothing.
  const auto it =
      std::lower_bound(versions.begin(), versions.end(), k, [](const Version& v, int32_t key) { return v.k < key; });
  if (it == versions.end() || it->k != k) return std::nullopt;
  return static_cast<size_t>(it - versions.begin());
}

// Takes the versions out of the index, and a document left without any with them.
void Drop(VersionIndex& index, const std::vector<VersionRef>& refs) {
  for (const VersionRef& ref : refs) {
    // The place is looked up again for each ref, since each erase shifts the places of later
    // versions.
    const std::optional<size_t> at = PlaceOf(index, ref.id, ref.k);
    if (!at) continue;
    std::vector<Version>& versions = index[ref.id].versions;
    versions.erase(versions.begin() + static_cast<std::ptrdiff_t>(*at));
    // The index keeps no empty histories; a later ref of an erased document finds no place and is
    // skipped.
    if (versions.empty()) index.erase(ref.id);
  }
}

// Appends the objects' contents, unchecked (VersionObjects::AppendUnchecked); false,
// with why, at the first that cannot be read.
bool AppendAll(const VersionObjects& objects, std::span<const std::string> chunks, std::string& out, std::string& why) {
  // Stops at the first failure; out keeps the chunks appended before it.
  for (const std::string& chunk : chunks)
    if (!objects.AppendUnchecked(chunk, out)) {
      why = objects.Error();
      return false;
    }
  return true;
}

bool StampShows(const SeenFile& seen, const FileStamp& stamp) {
  // Size, modification time in ns and inode must all match; a file that is gone now never matches.
  return stamp.exists && seen.size == stamp.size && seen.modifiedNs == stamp.modifiedNs && seen.inode == stamp.inode;
}

}  // namespace

// Seconds since the epoch, the unit of Version::time.
int64_t VersionStore::SystemClock() { return static_cast<int64_t>(std::time(nullptr)); }

VersionStore::VersionStore(const std::string& documentFolder, Clock clock)
    : folder_(documentFolder + kVersionFolderName + "/"), clock_(std::move(clock)), objects_(folder_) {
  // With no index file, the store starts new and empty.
  if (!FileExists(IndexPath())) return;
  std::string text;
  std::optional<VersionIndex> read;
  if (ReadWholeFile(IndexPath(), text)) read = ParseIndex(text);
  // An index that cannot be read or parsed leaves index_ empty and sets indexDamaged_, so the
  // first write renames the damaged file aside rather than overwriting it.
  if (read)
    index_ = std::move(*read);
  else
    indexDamaged_ = true;
}

VersionStore::Captured VersionStore::Capture(int32_t id, const std::string& path, VersionSource source) {
  // The newest hash is taken before the read, so Prepare can skip storing content the newest
  // version already holds; Take checks again against the history afterwards.
  return Take(id, Prepare(objects_, path, NewestSha256(id)), source);
}

std::string VersionStore::NewestSha256(int32_t id) const {
  const auto doc = index_.find(id);
  return doc == index_.end() || doc->second.versions.empty() ? "" : doc->second.versions.back().sha256;
}

// Static and handed its objects, so it touches no index. Prepared reports the outcome: read is
// false with an error on failure, stored is true once every chunk is an object, and wrote is true
// when at least one chunk was new on disk.
VersionStore::Prepared VersionStore::Prepare(VersionObjects& objects, const std::string& path,
                                             const std::string& newestSha256) {
  Prepared prepared;
  const FileStamp before = StampOf(path);
  std::string bytes;
  if (!before.exists) {
    prepared.error = path + ": no such file";
    return prepared;
  }
  if (!ReadWholeFile(path, bytes)) {
    prepared.error = LastFileError();
    return prepared;
  }
  // A file written meanwhile may have been read half old, half new.
  if (StampOf(path) != before) {
    prepared.error = path + ": changed while it was read";
    return prepared;
  }
  prepared.read = true;
  // The stamp kept is the one from before the read, which the second stamp showed unchanged.
  prepared.seen = {before.size, before.modifiedNs, before.inode, Sha256Hex(bytes)};
  prepared.file = FileNamePart(path);
  if (prepared.seen.sha256 == newestSha256) return prepared;  // nothing new to store

  // The store folder is made on first use, open to its owner alone.
  if (!MakeStoreFolder(objects.Folder(), prepared.error)) {
    prepared.read = false;
    return prepared;
  }
  // ChunkEnds gives each chunk's end offset: for ends 100 and 250, the chunks are bytes 0 to 100
  // and 100 to 250.
  size_t start = 0;
  for (const size_t end : ChunkEnds(bytes)) {
    const std::optional<VersionObjects::Stored> stored =
        objects.Put(std::string_view(bytes).substr(start, end - start));
    if (!stored) {
      prepared.read = false;
      prepared.error = objects.Error();
      return prepared;
    }
    prepared.chunks.push_back(stored->hash);
    // With every chunk already present, wrote stays false and no flush is needed.
    prepared.wrote = prepared.wrote || stored->bytesWritten > 0;
    start = end;
  }
  prepared.stored = true;
  return prepared;
}

VersionStore::Captured VersionStore::Take(int32_t id, Prepared prepared, VersionSource source) {
  if (!prepared.read) {
    Fail(std::move(prepared.error));
    return Captured::Failed;
  }
  // This document's history alone is copied: a sweep of many documents must not copy
  // the whole index at each.
  DocumentHistory history = HistoryOf(id);
  const SeenFile& seen = prepared.seen;
  // Same content as the newest version: only the seen stamp may need updating, so that a later
  // CaptureIfChanged skips the file by its stamp alone.
  if (!history.versions.empty() && history.versions.back().sha256 == seen.sha256) {
    if (history.seen == seen) return Captured::Same;
    history.seen = seen;
    return CommitDocument(id, std::move(history)) ? Captured::Same : Captured::Failed;
  }
  // Read as the newest content, which the history no longer ends with.
  if (!prepared.stored) {
    // Prepare skipped storing because the content matched the newest hash it was given, but the
    // history's end has moved since; no chunks are held for this content, so no version can be
    // made.
    Fail(prepared.file + ": its history changed while it was read");
    return Captured::Failed;
  }
  // The chunks reach the disk before the index names them.
  if (!SyncWritten(prepared.wrote)) return Captured::Failed;
  history.versions.push_back(NextVersion(history, prepared, source));
  history.seen = seen;
  return CommitDocument(id, std::move(history)) ? Captured::New : Captured::Failed;
}

Version VersionStore::NextVersion(const DocumentHistory& history, Prepared& prepared, VersionSource source) const {
  Version version;
  // One above the newest left: with versions 2 and 7 left, the next is 8.
  version.k = history.versions.empty() ? 1 : history.versions.back().k + 1;
  version.time = clock_();
  version.size = prepared.seen.size;
  version.sha256 = prepared.seen.sha256;
  version.file = std::move(prepared.file);
  version.source = source;
  version.chunks = std::move(prepared.chunks);
  return version;
}

// Nothing new written means nothing to flush. When Deferred(), the flush is left to Flush, which
// syncs before it writes the index.
bool VersionStore::SyncWritten(bool wrote) {
  if (!wrote) return true;
  if (Deferred()) {
    unsynced_ = true;
    return true;
  }
  // Fail answers false, so a failed sync gives false with its reason kept for Error.
  return objects_.Sync() || Fail(objects_.Error());
}

std::optional<VersionStore::Kept> VersionStore::KeepContentOf(int32_t id, const std::string& path,
                                                              const std::string& file, const std::string& label) {
  // Stored whatever the newest version holds: the content is compared with every
  // version below.
  Prepared prepared = Prepare(objects_, path, "");
  if (!prepared.read) {
    Fail(std::move(prepared.error));
    return std::nullopt;
  }
  DocumentHistory history = HistoryOf(id);
  // The first version holding the same content, at any age, answers with false, and nothing is
  // added.
  for (const Version& v : history.versions)
    if (v.sha256 == prepared.seen.sha256) return Kept{v.k, false};
  if (!SyncWritten(prepared.wrote)) return std::nullopt;
  // The version takes the file name given, not the name of the path that was read.
  prepared.file = file;
  history.versions.push_back(NextVersion(history, prepared, VersionSource::Change));
  history.versions.back().label = label;
  const int32_t k = history.versions.back().k;
  if (!CommitDocument(id, std::move(history))) return std::nullopt;
  return Kept{k, true};
}

// Takes the versions of another index whose content is here. A version joins when one of ours has
// the same hash or when every one of its chunks has an object file. For three versions, one held
// by hash, one with all chunks present and one missing a chunk, two are taken and 1 is returned as
// waiting.
std::optional<size_t> VersionStore::Join(const VersionIndex& theirs) {
  VersionIndex complete;
  size_t waiting = 0;
  for (const auto& [id, history] : theirs) {
    const auto ours = index_.find(id);
    std::set<std::string_view> held;
    if (ours != index_.end())
      for (const Version& v : ours->second.versions) held.insert(v.sha256);
    DocumentHistory& taken = complete[id];
    for (const Version& v : history.versions) {
      // A content held here has its objects; a label given to it there is taken.
      const bool here = held.count(v.sha256) || std::all_of(v.chunks.begin(), v.chunks.end(),
                                                            [&](const std::string& h) { return objects_.Has(h); });
      if (here)
        taken.versions.push_back(v);
      else
        ++waiting;
    }
    // No empty history is handed to JoinedIndex.
    if (taken.versions.empty()) complete.erase(id);
  }
  VersionIndex joined = JoinedIndex(index_, complete);
  // The index is written only when the join changed it.
  if (joined != index_ && !Commit(std::move(joined))) return std::nullopt;
  return waiting;
}

bool VersionStore::SeenAsNewest(int32_t id, const FileStamp& stamp) const {
  const auto doc = index_.find(id);
  return doc != index_.end() && SeenAsNewest(doc->second, stamp);
}

// The file must have been last seen holding the newest version's content, and its stamp must still
// match. A stamp seen for content that is not the newest version does not count.
bool VersionStore::SeenAsNewest(const DocumentHistory& history, const FileStamp& stamp) {
  return history.seen && !history.versions.empty() && history.seen->sha256 == history.versions.back().sha256 &&
         StampShows(*history.seen, stamp);
}

bool VersionStore::SeenAsNewestAnywhere(const FileStamp& stamp) const {
  // Each seen inode maps to its history. When two documents share a seen inode, the higher id
  // wins, since it is assigned last. The pointers into index_ stay in use only until a change of
  // index_ sets seenInodesStale_.
  if (seenInodesStale_) {
    seenInodes_.clear();
    for (const auto& [id, history] : index_)
      if (history.seen) seenInodes_[history.seen->inode] = &history;
    seenInodesStale_ = false;
  }
  const auto it = seenInodes_.find(stamp.inode);
  return it != seenInodes_.end() && SeenAsNewest(*it->second, stamp);
}

VersionStore::Captured VersionStore::CaptureIfChanged(int32_t id, const std::string& path, VersionSource source) {
  // A matching stamp skips reading the file at all.
  return SeenAsNewest(id, StampOf(path)) ? Captured::Same : Capture(id, path, source);
}

std::vector<Version> VersionStore::Versions(int32_t id) const {
  const auto doc = index_.find(id);
  if (doc == index_.end()) return {};
  // Newest first, the reverse of the index's order.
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
  // A large version is many small files: its second half is read on a thread of its
  // own meanwhile.
  constexpr size_t kChunksForTwoReaders = 64;
  const std::span<const std::string> chunks(version->chunks);
  // At 64 chunks or more, the second half goes to a thread with its own VersionObjects, since
  // objects_ keeps a single read buffer and decompressor. With 100 chunks that is 50 and 50; with
  // 63, all are read on this thread.
  const size_t half = chunks.size() >= kChunksForTwoReaders ? chunks.size() / 2 : chunks.size();
  std::string second, secondWhy;
  bool secondRead = true;
  std::thread reader;
  if (half < chunks.size())
    reader = std::thread([&] {
      const VersionObjects own(folder_);
      secondRead = AppendAll(own, chunks.subspan(half), second, secondWhy);
    });
  std::string content, why;
  // Capped at chunks times kMaxChunk, so a size in the index larger than its chunks can hold
  // reserves no more.
  content.reserve(std::min(static_cast<size_t>(version->size), version->chunks.size() * kMaxChunk));
  const bool firstRead = AppendAll(objects_, chunks.first(half), content, why);
  if (reader.joinable()) reader.join();
  if (!firstRead || !secondRead) {
    // When both halves failed, the first half's reason is given.
    Fail(firstRead ? secondWhy : why);
    return std::nullopt;
  }
  content += second;
  // Both size and hash of the whole are checked. Any mismatch reads the content again chunk by
  // chunk with AppendTo, which names the object whose content does not match its name.
  if (content.size() == static_cast<size_t>(version->size) && Sha256Hex(content) == version->sha256) return content;
  content.clear();
  for (const std::string& chunk : version->chunks)
    if (!objects_.AppendTo(chunk, content)) {
      Fail(objects_.Error());
      return std::nullopt;
    }
  // Every object is sound, yet the chunks together do not make this version's content.
  Fail("version " + std::to_string(k) + " of document " + std::to_string(id) + " does not match its hash");
  return std::nullopt;
}

bool VersionStore::RestoreTo(int32_t id, int32_t k, const std::string& path) {
  const std::optional<std::string> content = Read(id, k);
  if (!content) return false;
  // The version is read before anything is touched. The file's present content is then captured,
  // unless its stamp shows it as the newest version already; a failed capture stops the restore
  // before the file is overwritten.
  if (FileExists(path) && CaptureIfChanged(id, path, VersionSource::Restore) == Captured::Failed) return false;
  return WriteFileAtomic(path, *content) || Fail(LastFileError());
}

bool VersionStore::Label(int32_t id, int32_t k, const std::string& text) {
  const std::optional<size_t> at = PlaceOf(index_, id, k);
  if (!at) return Fail(NoVersion(id, k));
  DocumentHistory history = HistoryOf(id);
  history.versions[*at].label = text;
  return CommitDocument(id, std::move(history));
}

bool VersionStore::Delete(int32_t id, int32_t k) {
  const std::optional<size_t> at = PlaceOf(index_, id, k);
  if (!at) return Fail(NoVersion(id, k));
  DocumentHistory history = HistoryOf(id);
  history.versions.erase(history.versions.begin() + static_cast<std::ptrdiff_t>(*at));
  // A document left without versions goes from the index.
  return CommitDocument(id, history.versions.empty() ? std::nullopt : std::optional(std::move(history)));
}

// A document with no history needs no write.
bool VersionStore::DropHistory(int32_t id) {
  if (index_.find(id) == index_.end()) return true;
  return CommitDocument(id, std::nullopt);
}

bool VersionStore::CopyHistory(const VersionStore& from, int32_t fromId, int32_t toId, const std::string& onlyFile) {
  // Copies fromId's versions, or only those whose file was onlyFile, to toId, replacing what toId
  // had; with nothing to copy, toId's history is dropped. A history copied onto itself in the same
  // store changes nothing.
  if (&from == this && fromId == toId) return true;
  const auto history = from.index_.find(fromId);
  if (history == from.index_.end()) return CommitDocument(toId, std::nullopt);
  std::vector<Version> versions = history->second.versions;
  if (!onlyFile.empty()) std::erase_if(versions, [&](const Version& v) { return v.file != onlyFile; });
  if (versions.empty()) return CommitDocument(toId, std::nullopt);
  // From another store, each chunk is read with its check and put here. The objects are synced, or
  // left to Flush when Deferred(), before the index names them.
  if (&from != this) {
    if (!MakeFolder()) return false;
    std::string content;
    for (const Version& v : versions)
      for (const std::string& chunk : v.chunks) {
        content.clear();
        if (!from.objects_.AppendTo(chunk, content)) return Fail(from.objects_.Error());
        if (!objects_.Put(content)) return Fail(objects_.Error());
      }
    if (Deferred())
      unsynced_ = true;
    else if (!objects_.Sync())
      return Fail(objects_.Error());
  }
  // The copy's file is not the original's: nothing of it is seen yet.
  return CommitDocument(toId, DocumentHistory{std::move(versions), std::nullopt});
}

std::optional<std::vector<VersionRef>> VersionStore::Thin(std::optional<int64_t> capBytes) {
  // List gives VersionsOverCap the bytes each object takes on disk. Objects are collected only
  // after the versions have left the index.
  std::optional<std::vector<VersionRef>> past = LetGo(capBytes, objects_.List());
  if (!past || !CollectGarbage()) return std::nullopt;
  return past;
}

std::optional<std::vector<VersionRef>> VersionStore::LetGo(std::optional<int64_t> capBytes,
                                                           const std::map<std::string, int64_t>& objectBytes) {
  VersionIndex next = index_;
  std::vector<VersionRef> past;
  const int64_t now = clock_();
  // Age goes first; the cap is then applied to what age left, and the returned list holds both.
  for (const auto& [id, history] : next)
    for (const int32_t k : VersionsPastAge(history.versions, now)) past.push_back({id, k});
  Drop(next, past);
  if (capBytes) {
    const std::vector<VersionRef> over = VersionsOverCap(next, objectBytes, *capBytes);
    Drop(next, over);
    past.insert(past.end(), over.begin(), over.end());
  }
  // With nothing let go, there is no write.
  if (!past.empty() && !Commit(std::move(next))) return std::nullopt;
  return past;
}

std::set<std::string> VersionStore::NamedObjects() const {
  std::set<std::string> named;
  // Objects named by this index or by any readable conflict copy of the index file, so that a
  // collection keeps what another copy's versions need. A copy that cannot be read or parsed names
  // nothing.
  const auto name = [&named](const VersionIndex& index) {
    for (const auto& [id, history] : index)
      for (const Version& v : history.versions) named.insert(v.chunks.begin(), v.chunks.end());
  };
  name(index_);
  for (const std::string& entry : FolderEntries(folder_)) {
    const std::optional<ConflictName> copy = ParseConflictName(entry);
    std::string text;
    if (copy && copy->original == kIndexFileName && ReadWholeFile(folder_ + entry, text))
      if (const std::optional<VersionIndex> theirs = ParseIndex(text)) name(*theirs);
  }
  return named;
}

bool VersionStore::CollectGarbage() {
  std::string why;
  // No time is given, so RemoveUnnamed deletes each unnamed object at once, without moving it
  // aside first.
  return VersionObjects::RemoveUnnamed(folder_, NamedObjects(), std::nullopt, why) || Fail(why);
}

int64_t VersionStore::StoredBytes() const {
  int64_t total = 0;
  // The bytes of the object files as they lie on disk, compressed or raw, not of the versions'
  // contents.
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
        // A chunk shared by versions is read once, and its verdict counts for every version naming
        // it.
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

// An existing folder is taken as it is. A new one is given permissions for its owner alone;
// failing to set them reports failure though the folder was created.
bool VersionStore::MakeStoreFolder(const std::string& folder, std::string& why) {
  if (FolderExists(folder)) return true;
  if (!CreateFolder(folder)) {
    why = LastFileError();
    return false;
  }
  std::error_code ec;
  fs::permissions(folder, fs::perms::owner_all, ec);
  if (ec) why = folder + ": " + ec.message();
  return !ec;
}

bool VersionStore::MakeFolder() {
  std::string why;
  return MakeStoreFolder(folder_, why) || Fail(std::move(why));
}

// Writes the whole index at once, or, when Deferred(), keeps it in memory as unwritten and flushes
// at once when no batch is open.
bool VersionStore::Commit(VersionIndex next) {
  if (!Deferred()) return WriteIndex(std::move(next));
  index_ = std::move(next);
  seenInodesStale_ = true;
  unwritten_ = true;
  if (batches_ == 0) Flush();
  return true;
}

DocumentHistory VersionStore::HistoryOf(int32_t id) const {
  const auto it = index_.find(id);
  return it == index_.end() ? DocumentHistory{} : it->second;
}

// Changes one document's history in index_ and writes the index. If the write fails, the earlier
// history is put back, so index_ keeps matching the file. When Deferred(), the change stays in
// memory for Flush and counts as done.
bool VersionStore::CommitDocument(int32_t id, std::optional<DocumentHistory> history) {
  const auto put = [this, id](std::optional<DocumentHistory>& h) {
    if (h)
      index_[id] = std::move(*h);
    else
      index_.erase(id);
  };
  std::optional<DocumentHistory> before;
  if (const auto it = index_.find(id); it != index_.end()) before = std::move(it->second);
  put(history);
  seenInodesStale_ = true;
  if (Deferred()) {
    unwritten_ = true;
    if (batches_ == 0) Flush();
    return true;
  }
  if (WriteIndexFile(index_)) return true;
  put(before);
  return false;
}

void VersionStore::SetDiskWriter(DiskWriter writer) {
  diskWriter_ = std::move(writer);
  // With no writer left, what was waiting for one is flushed here at once.
  if (!diskWriter_) Flush();
}

void VersionStore::Flush() {
  if (diskWriter_) return FlushBehind();
  // A failed sync keeps both unsynced_ and unwritten_, so the index is not written until a later
  // Flush syncs first.
  if (unsynced_ && !objects_.Sync()) {
    Fail(objects_.Error());
    return;
  }
  unsynced_ = false;
  // A failed index write keeps unwritten_ set for the next Flush.
  if (unwritten_ && WriteIndexFile(index_)) unwritten_ = false;
}

void VersionStore::FlushBehind() {
  // What the writer could not write is written again with what comes next.
  if (failedBehind_->exchange(false)) unsynced_ = unwritten_ = true;
  if (!unsynced_ && !unwritten_) return;
  if (!MakeFolder() || !KeepDamagedIndexAside()) return;
  // A copy of the index is quick; its text, for a large one, is not.
  std::optional<VersionIndex> index;
  // index stays empty when only a sync is due. The task owns copies of all it uses, so the store
  // may change its index while the task waits.
  if (unwritten_) index = index_;
  diskWriter_(
      [failed = failedBehind_, folder = folder_, sync = unsynced_, path = IndexPath(), index = std::move(index)] {
        // Objects first: the index never names an object that is not on the disk.
        VersionObjects objects(folder);
        if ((sync && !objects.Sync()) || (index && !WriteFileAtomic(path, IndexText(*index)))) *failed = true;
      });
  // Marked done now; a failure is learned only from failedBehind_ on the next FlushBehind.
  unsynced_ = unwritten_ = false;
}

bool VersionStore::WriteIndex(VersionIndex next) {
  // index_ changes only after the file is written; on failure, it keeps the old index.
  if (!WriteIndexFile(next)) return false;
  index_ = std::move(next);
  seenInodesStale_ = true;
  return true;
}

bool VersionStore::KeepDamagedIndexAside() {
  // The damaged file is renamed with the clock's seconds appended, kept beside the new index
  // rather than overwritten.
  if (indexDamaged_ && FileExists(IndexPath()) &&
      !RenamePath(IndexPath(), IndexPath() + ".damaged-" + std::to_string(clock_())))
    return Fail(LastFileError());
  indexDamaged_ = false;
  return true;
}

bool VersionStore::WriteIndexFile(const VersionIndex& index) {
  if (!MakeFolder() || !KeepDamagedIndexAside()) return false;
  return WriteFileAtomic(IndexPath(), IndexText(index)) || Fail(LastFileError());
}

// Keeps why for Error and answers false, so a failing call can end in a `|| Fail(why)`. error_ is
// mutable so that const readers can report too.
bool VersionStore::Fail(std::string why) const {
  error_ = std::move(why);
  return false;
}
