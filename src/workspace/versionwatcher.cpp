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
  connect(&sweepSlices_, &QTimer::timeout, this, &VersionWatcher::SweepSlice);
  connect(&thin_, &QTimer::timeout, this, [this] {
    thin_.setInterval(timing_.thinMs);
    Thin();
  });
  worker_.setMaxThreadCount(1);
  folder_.addPath(QString::fromStdString(lib_.Folder()));
  known_ = FilesNow();
  SetTiming(timing_);
}

VersionWatcher::~VersionWatcher() { worker_.waitForDone(); }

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
  if (Sweeping()) return;
  sweepQueue_ = SweepOrder(lib_);
  sweepNext_ = 0;
  if (sweepQueue_.empty()) return;
  sweepBatch_ = std::make_unique<VersionStore::Batch>(lib_.Versions());
  sweepSlices_.start(0);
}

void VersionWatcher::SweepSlice() {
  // About a frame's worth of work between two looks at the window's events.
  constexpr qint64 kSliceMs = 20;
  QElapsedTimer slice;
  slice.start();
  while (sweepNext_ < sweepQueue_.size() && slice.elapsed() < kSliceMs) {
    const SweepItem& item = sweepQueue_[sweepNext_++];
    if (SweepOne(lib_, item))
      if (const TCodeOb* document = VersionedDocument(lib_, item.id)) told_(*document);
  }
  if (sweepNext_ < sweepQueue_.size()) return;
  sweepSlices_.stop();
  sweepBatch_.reset();
  sweepQueue_.clear();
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
  for (const auto& [name, stamp] : now) {
    const auto before = known_.find(name);
    if (before == known_.end() || before->second != stamp) moved(name);
  }
  for (const auto& [name, stamp] : known_)
    if (!now.count(name)) moved(name);
  known_ = std::move(now);

  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.elapsed() < timing_.quietMs) {
      ++it;
      continue;
    }
    // Temporary files and lock files are no document's: the core passes them over.
    if (known_.count(it->first))
      if (const TCodeOb* document = CaptureChangedFile(lib_, it->first)) told_(*document);
    it = pending_.erase(it);
  }
  // Several looks within a quiet period, so that a settled file waits little longer.
  look_.start(pending_.empty() ? timing_.lookMs : std::max(1, timing_.quietMs / 4));
}
