/*
 * Derives a library's file and document-folder paths from its name and data folder, and keeps the
 * file's stamp, read-only flag and saved state in step with each read and save. Load stamps before
 * reading; Save goes through SaveKeepingHistory with the version store, and only on success
 * restamps, clears mergedFrom_ and marks the history saved.
 */
#include "library/library.h"

#include "library/appfolder.h"
#include "library/docfiles.h"
#include "library/savelineage.h"
#include "library/versioncapture.h"
#include "platform/fsops.h"
#include "platform/sha256.h"
#include "store/storefile.h"

// A null records pointer gives an empty tree; onDisk_ stamped here is overwritten by Load with its
// earlier stamp.
Library::Library(std::string name, const std::string& dataDir, std::unique_ptr<TCodeList> records)
    : name_(std::move(name)),
      dataDir_(dataDir),
      folder_(dataDir + name_ + "/"),
      file_(dataDir + name_ + ".xxk"),
      records_(records ? std::move(records) : std::make_unique<TCodeList>()),
      history_(BinFolder()),
      onDisk_(StampOf(file_)) {}

Library::~Library() {
  // Cleared before the revert below, so nothing a window set is called while the library is
  // dropped.
  listener_ = nullptr;
  recordListener_ = nullptr;
  history_.SetListener(nullptr);
  if (hasFile_) history_.RevertToSaved(*this);
}

bool UsableLibraryName(const std::string& name) { return IsSafeFileName(name) && IsSafeFileName(name + ".xxk"); }

std::unique_ptr<Library> Library::Load(const std::string& name, const std::string& dataDir, bool showProgress) {
  const std::string file = dataDir + name + ".xxk";
  // Stamped before reading: a change made while it is read counts as a change.
  const FileStamp read = StampOf(file);
  auto records = std::make_unique<TCodeList>();
  if (!LoadFile(*records, file, showProgress)) return nullptr;
  auto lib = std::make_unique<Library>(name, dataDir, std::move(records));
  lib->onDisk_ = read;
  lib->readOnly_ = !MayReplaceFile(file);
  lib->hasFile_ = true;
  return lib;
}

std::unique_ptr<TCodeList> Library::ReplaceRecords(std::unique_ptr<TCodeList> records) {
  history_.Clear();
  std::swap(records_, records);
  return records;
}

VersionStore& Library::Versions() {
  // Made once with the clock set then; SetVersionClock after this first call changes nothing.
  if (!versions_) versions_ = std::make_unique<VersionStore>(folder_, versionClock_);
  return *versions_;
}

bool Library::Save(bool showProgress) {
  if (readOnly_) return false;
  if (!SaveKeepingHistory(Versions(), file_, folder_,
                          [&] { return SaveFile(*records_, file_, kProgressMax, showProgress); },
                          {mergedFrom_.begin(), mergedFrom_.end()}))
    return false;
  // Reached only on success: after a failure Modified() and mergedFrom_ stay, so the next save
  // retries them.
  onDisk_ = StampOf(file_);
  mergedFrom_.clear();
  hasFile_ = true;
  history_.MarkSaved();
  SetModified(false);
  return true;
}

void Library::SetModified(bool modified) {
  // Repeated MarkModified calls tell the listener once.
  if (modified_ == modified) return;
  modified_ = modified;
  if (listener_) listener_(modified);
}

std::string Library::DocFile(const TCodeOb& record) const {
  if (!record.IsDocument()) return "";
  return DocFileName(folder_, record.Mc, record.ID, DocExtension(record));
}

bool Library::HasDocFile(const TCodeOb& record) const {
  const std::string path = DocFile(record);
  return !path.empty() && FileExists(path);
}
