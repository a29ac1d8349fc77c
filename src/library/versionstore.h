// The version history of a library's documents: their contents at moments worth
// keeping, in the hidden folder .版本 of the document folder (beside the recycle bin
// .回收站), so that the history travels with the folder. The watcher, the windows and
// the tool call it; it asks and tells nothing itself (Error says why a call failed).
//
// Contents are cut into chunks (chunker.h), each kept once as an object named by its
// SHA-256 (versionobjects.h): equal contents, of one document or of two, share
// their objects, and a small edit stores only the chunks around it. The index
// (versionindex.h) lists each document's versions and the objects of each. Objects
// are written first, then the index, atomically; a process killed in between leaves
// the history as it was, with objects no version names, which the next collection
// removes. An index that cannot be read is an empty history, kept aside as
// index.json.damaged-TIME when the store next writes its index.
//
//   .版本/index.json
//   .版本/objects/ab/abcdef…   64 hex digits, one byte saying raw or zstd, the content
//
// One store at a time works on a folder (the program's folder lock sees to that);
// a store is used from one thread at a time, and a collection of its objects
// (VersionObjects::RemoveUnnamed) may run on another meanwhile.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/versionindex.h"
#include "library/versionobjects.h"
#include "platform/filestamp.h"

inline const char* const kVersionFolderName = ".版本";
// The index's file in that folder.
inline const char* const kIndexFileName = "index.json";

class VersionStore {
 public:
  // Seconds since the epoch; tests give a clock of their own.
  using Clock = std::function<int64_t()>;
  static int64_t SystemClock();

  // documentFolder ends in "/" (Library::Folder()). Reads the index; writes nothing
  // until a change.
  explicit VersionStore(const std::string& documentFolder, Clock clock = SystemClock);

  // Whether a file of that stamp was last read as the document's newest version: a
  // look at it needs no read.
  bool SeenAsNewest(int32_t id, const FileStamp& stamp) const;
  // SeenAsNewest for whichever document's file was last read with that inode: true
  // when a file of that stamp needs no look whatever its name, without parsing it.
  bool SeenAsNewestAnywhere(const FileStamp& stamp) const;
  enum class Captured { New, Same, Failed };
  // Reads the document's file at path: a content other than its newest version's
  // becomes a new version; an equal one only notes the file as seen.
  Captured Capture(int32_t id, const std::string& path, VersionSource source);
  // Capture in two steps, for a program that must not wait for the file: Prepare
  // reads the file and stores the objects of its content, unless that content is
  // newestSha256 (the document's newest version as the caller knew it); it touches
  // no index and runs on any thread, with objects of its own of the store's folder.
  // Take, on the store's thread, makes the content a version, or notes the file as
  // seen when it is the newest version's.
  struct Prepared {
    bool read = false;  // else error says why
    std::string error;
    SeenFile seen;
    std::string file;     // the file's name
    bool stored = false;  // the objects are stored (the content was not the newest)
    std::vector<std::string> chunks;
    bool wrote = false;  // objects were written, not yet flushed
  };
  static Prepared Prepare(VersionObjects& objects, const std::string& path, const std::string& newestSha256);
  Captured Take(int32_t id, Prepared prepared, VersionSource source);
  // The sha256 of the document's newest version, empty when it has none.
  std::string NewestSha256(int32_t id) const;
  // Capture, but a file whose size, modification time and inode are as when its
  // content was last read (and that content is still the newest version) is taken
  // as unchanged without being read.
  Captured CaptureIfChanged(int32_t id, const std::string& path, VersionSource source);

  // The document's versions, the newest first.
  std::vector<Version> Versions(int32_t id) const;
  // A version's content, the whole checked against its hash (and then, to name a
  // damaged object, each object against its own); nothing when the version is
  // unknown or damaged.
  std::optional<std::string> Read(int32_t id, int32_t k) const;
  // Puts a version back into the file at path: the version is read whole and
  // checked, what the file holds now is captured (CaptureIfChanged, as
  // VersionSource::Restore), then the version's content replaces it atomically.
  // Nothing is written when the version cannot be read or the present cannot be
  // captured. The content put back becomes a version of its own at the next capture.
  bool RestoreTo(int32_t id, int32_t k, const std::string& path);

  // An empty text removes the label.
  bool Label(int32_t id, int32_t k, const std::string& text);
  bool Delete(int32_t id, int32_t k);
  // A pasted copy of a document starts with the original's history (its own, if it
  // had one, is replaced); the two share their objects. From another library's
  // store (from may be this one), the objects are copied over, each checked. Given a
  // file name, only the versions taken of the file of that name are copied: where
  // two documents had one id, each had its own file.
  bool CopyHistory(const VersionStore& from, int32_t fromId, int32_t toId, const std::string& onlyFile = "");
  // Forgets every version of the document (their objects go at the next collection).
  bool DropHistory(int32_t id);

  // Keeps the content of the file at path, which is not the document's own (a
  // synchroniser's conflict copy of it, conflicthistory.h), as a version of the
  // document whose file was named file, with that label, unless a version of the
  // document holds that content already. What the document's file was seen as stays,
  // so the next capture of the file makes its content the newest again. The
  // version's k and whether it was made; nothing when the file could not be read or
  // the version not kept.
  struct Kept {
    int32_t k = 0;
    bool made = false;
  };
  std::optional<Kept> KeepContentOf(int32_t id, const std::string& path, const std::string& file,
                                    const std::string& label);
  // Joins another machine's copy of the index (JoinedIndex, versionunion.h) into
  // this one. Of the versions this one lacks, only those whose objects are all here
  // are taken: the synchroniser may not have brought the others yet, and a later
  // join takes them. How many were left out; nothing when the index could not be
  // written.
  std::optional<size_t> Join(const VersionIndex& theirs);

  // Lets go what the age rules (versionthinning.h) and, given a cap, the space rule
  // let go, then collects the objects no version names. The versions let go;
  // nothing when the index could not be written or an object not removed.
  std::optional<std::vector<VersionRef>> Thin(std::optional<int64_t> capBytes = std::nullopt);
  // Removes the objects no version names, and temporary files of ended processes.
  bool CollectGarbage();
  // The bytes the objects take on disk.
  int64_t StoredBytes() const;

  // Thin in steps, for a program that must not wait for the disk: the objects'
  // sizes (VersionObjects::List, on any thread), what the rules let go (LetGo, on
  // the store's thread, from the index alone), and the collection
  // (VersionObjects::RemoveUnnamed of NamedObjects, on any thread while the store
  // goes on capturing).
  std::optional<std::vector<VersionRef>> LetGo(std::optional<int64_t> capBytes,
                                               const std::map<std::string, int64_t>& objectBytes);
  // The objects any version names: of this index, and of a conflict copy of it
  // waiting to be joined (conflicthistory.h), whose objects the synchroniser brought
  // for versions this index does not name yet.
  std::set<std::string> NamedObjects() const;

  // Reads every object a version names: the versions that name one missing or damaged.
  std::vector<VersionRef> Check() const;

  // While a batch is open the index changes in memory alone, and the objects are not
  // flushed; when the last batch closes, the objects are flushed and the index written
  // once. A sweep over many documents thus writes the index once, not once a document;
  // a process killed meanwhile leaves the history as it was before the batch.
  class Batch {
   public:
    explicit Batch(VersionStore& store) : store_(store) { ++store_.batches_; }
    ~Batch() {
      if (--store_.batches_ == 0) store_.Flush();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    VersionStore& store_;
  };

  // Where the store's flushes to disk go (the objects' sync, then the index's write):
  // by default they are done at once, and a call returns once they are done; a
  // program that must not wait for the disk gives a writer that runs each job, in the
  // order given, on a thread of its own. The store then goes on at once with the
  // index in memory; a job that failed is done again with the next change. The
  // writer is cleared (null), after its jobs are done, before it goes.
  using DiskWriter = std::function<void(std::function<void()> job)>;
  void SetDiskWriter(DiskWriter writer);

  // Why the last call that failed failed.
  const std::string& Error() const { return error_; }
  // The store's folder, ending in "/".
  const std::string& Folder() const { return folder_; }

 private:
  std::string IndexPath() const { return folder_ + kIndexFileName; }
  const Version* Find(int32_t id, int32_t k) const;
  static bool SeenAsNewest(const DocumentHistory& history, const FileStamp& stamp);
  // Made owner-only: it holds every document's past, whatever the documents' own
  // permissions.
  bool MakeFolder();
  static bool MakeStoreFolder(const std::string& folder, std::string& why);
  // The index becomes next once it is on disk (at once in a batch); on failure it
  // stays as it was.
  bool Commit(VersionIndex next);
  // Commit of one document's history (none: the document goes from the index),
  // without copying the others'.
  bool CommitDocument(int32_t id, std::optional<DocumentHistory> history);
  // A copy of the document's history, empty when it has none.
  DocumentHistory HistoryOf(int32_t id) const;
  // The next version of the history, of the content prepared (its file and chunks
  // taken from it).
  Version NextVersion(const DocumentHistory& history, Prepared& prepared, VersionSource source) const;
  // Objects a capture wrote are on disk before an index names them (at the end of
  // the batch, or by the disk writer, when the index waits too).
  bool SyncWritten(bool wrote);
  bool WriteIndex(VersionIndex next);
  bool WriteIndexFile(const VersionIndex& index);
  // A damaged index is renamed aside before the first write over it.
  bool KeepDamagedIndexAside();
  // The end of the last batch: what it kept in memory goes to disk.
  void Flush();
  // Flush through the disk writer.
  void FlushBehind();
  // Whether a change waits in memory: in a batch, or for the disk writer.
  bool Deferred() const { return batches_ > 0 || diskWriter_ != nullptr; }
  // Keeps why for Error; false.
  bool Fail(std::string why) const;

  std::string folder_;
  Clock clock_;
  VersionObjects objects_;
  VersionIndex index_;
  bool indexDamaged_ = false;  // what index.json holds could not be read
  // By inode, the document whose file was last read with it; made anew at the first
  // look after the index changed.
  mutable std::unordered_map<uint64_t, const DocumentHistory*> seenInodes_;
  mutable bool seenInodesStale_ = true;
  int batches_ = 0;
  bool unwritten_ = false;  // the batch changed the index
  bool unsynced_ = false;   // the batch wrote objects
  DiskWriter diskWriter_;
  // Set by a job of the disk writer that failed.
  std::shared_ptr<std::atomic<bool>> failedBehind_ = std::make_shared<std::atomic<bool>>(false);
  mutable std::string error_;
};
