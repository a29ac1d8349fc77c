// Keeps the open library's version history up to date while the workspace shows it
// (library/versioncapture.h): a file of the document folder that changed is captured
// once it has held still for a quiet period, and every document is swept at open, on
// each activation of the window and at a fixed interval.
//
// The folder is watched, not each file: a folder's events come for files made,
// renamed over or removed, which is how office programs save (a temporary file
// renamed over the document, a lock file made and removed), and each makes the
// watcher look at the folder's files until what changed has settled. A document
// written in place raises no event of its folder: a look at the stamps of the
// folder's files every few seconds (no file is read) finds it. A document's office
// lock file (".~lock.NAME#" of LibreOffice, "~$NAME" of MS Office) counts as the
// document itself: while it is made, grows or goes, the document is not still. The
// folders inside (.版本, .回收站) are never looked into.
//
// Files are read, hashed and stored on a worker thread (VersionStore::Prepare), and
// only taken into the index between the window's events; the store's flushes to disk
// (SetDiskWriter) run on that thread too, after what was given it before, so the
// window never waits for a large file or for the disk.
//
// It also thins the history (versionstore.h) soon after open and every few hours, within a
// cap of space: the objects' sizes are listed and the unnamed ones removed on a
// worker thread, while captures go on; only the choice of what goes, from the
// index alone, runs between the window's events.
#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/versioncapture.h"
#include "library/versionstore.h"
#include "platform/filestamp.h"
#include "store/records.h"

class Library;

class VersionWatcher : public QObject {
  Q_OBJECT
 public:
  struct Timing {
    int quietMs = 2000;               // how long a changed file must hold still
    int lookMs = 5000;                // between two looks while nothing waits to settle
    int sweepMs = 5 * 60 * 1000;      // between two sweeps
    int firstThinMs = 60 * 1000;      // from the start to the first thinning, which leaves the sweep at open alone
    int thinMs = 6 * 60 * 60 * 1000;  // between two thinnings
  };
  // Told of each document that took a new version.
  using Told = std::function<void(const TCodeOb& document)>;

  VersionWatcher(Library& lib, Told told, QObject* parent = nullptr);
  // Waits for a thinning's step and the flushes under way on the worker thread.
  ~VersionWatcher() override;

  // Tests shorten the periods.
  void SetTiming(Timing timing);
  // Captures every document whose file changed since it was last read (a sweep under
  // way is not begun again).
  void Sweep();
  // Whether a sweep or a capture is under way.
  bool Sweeping() const { return capturing_ > 0; }

  // The most the history may take, in bytes; none: as much as the documents
  // themselves, counted at each thinning.
  void SetSpaceCap(std::optional<int64_t> capBytes) { cap_ = capBytes; }
  // Lets go what the thinning rules let go and removes what no version needs any
  // more (a thinning under way is not begun again); Thinned tells the end.
  void Thin();
  bool Thinning() const { return thinning_; }

 signals:
  void Thinned();
  // A sweep was asked for (at open, on activation, on the timer).
  void SweepBegun();
  // A file of the folder was made or removed since the last look.
  void FilesCameOrWent();

 private:
  // The folder's regular files and their stamps.
  std::map<std::string, FileStamp> FilesNow() const;
  // Notes what moved since the last look and captures the documents that settled;
  // the next look comes soon while something waits to settle.
  void Look();
  // The file is read and its objects stored on the worker thread; the version is
  // taken between the window's events. Nothing for a file as its history last read it.
  void CaptureBehind(const SweepItem& item, VersionSource source);
  // The last capture of a sweep writes the index.
  void Take(int32_t id, VersionStore::Prepared prepared, VersionSource source);
  // The thinning's step between the window's events: what goes, given the objects'
  // sizes and the documents' bytes listed on the worker thread.
  void LetGo(const std::map<std::string, int64_t>& objectBytes, int64_t documentBytes);

  Library& lib_;
  Told told_;
  Timing timing_;
  QFileSystemWatcher folder_;
  QTimer look_;
  QTimer sweep_;
  QTimer thin_;
  QThreadPool worker_;
  std::optional<int64_t> cap_;
  bool thinning_ = false;
  int capturing_ = 0;  // files being read on the worker thread
  std::atomic<bool> stopping_ = false;
  std::unique_ptr<VersionStore::Batch> sweepBatch_;
  std::map<std::string, FileStamp> known_;
  // By the document file's name: since when it (or its lock file) has held still.
  std::map<std::string, QElapsedTimer> pending_;
};
