#include "workspace/versionwatcher.h"

#include <algorithm>
#include <chrono>

#include "library/library.h"

VersionWatcher::VersionWatcher(Library& lib, Told told, QObject* parent)
    : QObject(parent), lib_(lib), told_(std::move(told)) {
  setObjectName("VersionWatcher");
  connect(&folder_, &QFileSystemWatcher::directoryChanged, this, &VersionWatcher::Look);
  connect(&look_, &QTimer::timeout, this, &VersionWatcher::Look);
  connect(&sweep_, &QTimer::timeout, this, &VersionWatcher::Sweep);
  connect(&thin_, &QTimer::timeout, this, [this] {
    thin_.setInterval(timing_.thinMs);
    Thin();
  });
  worker_.setMaxThreadCount(1);
  // The disk's flushes wait on the worker, in order, not on the window.
  lib_.Versions().SetDiskWriter([this](std::function<void()> job) { worker_.start(std::move(job)); });
  folder_.addPath(QString::fromStdString(lib_.Folder()));
  known_ = FilesNow();
  SetTiming(timing_);
}

VersionWatcher::~VersionWatcher() {
  // The reads still waiting are left: what they would capture, the next run sweeps.
  stopping_ = true;
  sweepBatch_.reset();
  worker_.waitForDone();
  lib_.Versions().SetDiskWriter(nullptr);
}

void VersionWatcher::SetTiming(Timing timing) {
  timing_ = timing;
  look_.start(timing_.lookMs);
  sweep_.start(timing_.sweepMs);
  thin_.start(timing_.firstThinMs);
}

void VersionWatcher::Thin() {
  if (thinning_ || lib_.ReadOnly()) return;
  thinning_ = true;
  const std::string store = lib_.Versions().Folder();
  const std::string documents = cap_ ? std::string() : lib_.Folder();
  worker_.start([this, store, documents] {
    std::map<std::string, int64_t> objectBytes = VersionObjects(store).List();
    int64_t documentBytes = 0;
    if (!documents.empty())
      for (const auto& [name, stamp] : StampsIn(documents)) documentBytes += stamp.size;
    QMetaObject::invokeMethod(
        this, [this, objectBytes = std::move(objectBytes), documentBytes] { LetGo(objectBytes, documentBytes); },
        Qt::QueuedConnection);
  });
}

void VersionWatcher::LetGo(const std::map<std::string, int64_t>& objectBytes, int64_t documentBytes) {
  VersionStore& store = lib_.Versions();
  if (!store.LetGo(cap_.value_or(documentBytes), objectBytes)) {
    thinning_ = false;
    emit Thinned();
    return;
  }
  // What a capture writes or takes up from here on is newer than this, and stays;
  // the margin covers the file system's coarser clock.
  constexpr int64_t kMarginNs = 2'000'000'000;
  const int64_t since =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count() -
      kMarginNs;
  worker_.start([this, folder = store.Folder(), named = store.NamedObjects(), since] {
    std::string why;
    VersionObjects::RemoveUnnamed(folder, named, since, why);  // what stays goes at the next thinning
    QMetaObject::invokeMethod(
        this,
        [this] {
          thinning_ = false;
          emit Thinned();
        },
        Qt::QueuedConnection);
  });
}

void VersionWatcher::Sweep() {
  emit SweepBegun();
  if (sweepBatch_) return;
  const std::vector<SweepItem> items = SweepOrder(lib_);
  if (items.empty()) return;
  // The index is written once, when the last of them is taken.
  sweepBatch_ = std::make_unique<VersionStore::Batch>(lib_.Versions());
  for (const SweepItem& item : items) CaptureBehind(item, VersionSource::Sweep);
}

void VersionWatcher::CaptureBehind(const SweepItem& item, VersionSource source) {
  VersionStore& store = lib_.Versions();
  if (lib_.ReadOnly() || store.SeenAsNewest(item.id, StampOf(item.file))) return;
  ++capturing_;
  worker_.start([this, item, source, folder = store.Folder(), newest = store.NewestSha256(item.id)] {
    if (stopping_) return;
    VersionObjects objects(folder);
    VersionStore::Prepared prepared = VersionStore::Prepare(objects, item.file, newest);
    QMetaObject::invokeMethod(
        this,
        [this, id = item.id, prepared = std::move(prepared), source]() mutable {
          Take(id, std::move(prepared), source);
        },
        Qt::QueuedConnection);
  });
}

void VersionWatcher::Take(int32_t id, VersionStore::Prepared prepared, VersionSource source) {
  if (!lib_.ReadOnly() && lib_.Versions().Take(id, std::move(prepared), source) == VersionStore::Captured::New)
    if (const TCodeOb* document = VersionedDocument(lib_, id)) told_(*document);
  if (--capturing_ == 0) sweepBatch_.reset();
}

std::map<std::string, FileStamp> VersionWatcher::FilesNow() const {
  std::map<std::string, FileStamp> files;
  for (auto& [name, stamp] : StampsIn(lib_.Folder())) files.emplace(std::move(name), stamp);
  return files;
}

void VersionWatcher::Look() {
  std::map<std::string, FileStamp> now = FilesNow();
  // What was made, changed or removed since the last look, a lock file for its document.
  std::vector<std::string> names;  // listed for the first lock file of MS Office, whose name may be short
  const auto moved = [&](const std::string& name) {
    if (names.empty() && name.rfind("~$", 0) == 0)
      for (const auto& [file, stamp] : now) names.push_back(file);
    pending_[DocumentOfLockFile(name, names)].start();
  };
  bool cameOrWent = false;
  for (const auto& [name, stamp] : now) {
    const auto before = known_.find(name);
    cameOrWent = cameOrWent || before == known_.end();
    if (before == known_.end() || before->second != stamp) moved(name);
  }
  for (const auto& [name, stamp] : known_)
    if (!now.count(name)) {
      cameOrWent = true;
      moved(name);
    }
  known_ = std::move(now);
  if (cameOrWent) emit FilesCameOrWent();

  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.elapsed() < timing_.quietMs) {
      ++it;
      continue;
    }
    // Temporary files and lock files are no document's: the core passes them over.
    if (known_.count(it->first))
      if (const std::optional<SweepItem> item = ChangedDocumentFile(lib_, it->first))
        CaptureBehind(*item, VersionSource::Change);
    it = pending_.erase(it);
  }
  // Several looks within a quiet period, so that a settled file waits little longer.
  look_.start(pending_.empty() ? timing_.lookMs : std::max(1, timing_.quietMs / 4));
}
