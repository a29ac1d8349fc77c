// The open library, free of Qt: a library's records, its id counter and its
// document files as one object, and the operations on them (nodeops.h, transfer.h,
// exportdocs.h, backup.h). The windows and the command-line tool call these; they
// tell the user what went wrong through the prompts seam and ask nothing that must
// be answered before a change.
//
// A library named N lives in a data folder as the file N.xxk and the document
// folder N/, which holds every document file flat (docfiles.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "library/history.h"
#include "library/versionstore.h"
#include "platform/filestamp.h"
#include "store/records.h"

// The recycle bin's folder inside a library's document folder (recyclebin.h).
inline const char* const kBinFolderName = ".回收站";

// True when the name can stand as a library's document folder and, with ".xxk",
// as its library file: not empty, not "." or "..", no "/", short enough.
bool UsableLibraryName(const std::string& name);

// Told of every change of a library's records as it is made: by a command, by its
// undo or redo, or by anything else that changes them (a restore from the bin, a
// repair), so that a window showing the records can follow them. A list is the
// library's own (Records()) or a folder's ChildList. A record taken out of a list
// lives on (the history keeps it).
class RecordListener {
 public:
  virtual ~RecordListener() = default;
  // The record now stands at index of list.
  virtual void Inserted(tvrlist& list, int index, TVrOb& record) = 0;
  // The record that stood at index of list was taken out of it.
  virtual void Removed(tvrlist& list, int index, TVrOb& record) = 0;
  // The record that stood at from of list now stands at to.
  virtual void Moved(tvrlist& list, int from, int to) = 0;
  // The record's name, id or child list changed.
  virtual void Changed(TCodeOb& record) = 0;
};

class Library {
 public:
  // dataDir: the folder that holds the library file and the document folder, ending in "/".
  Library(std::string name, const std::string& dataDir, std::unique_ptr<TCodeList> records);
  // A library read from or written to its file and left with unsaved changes puts
  // its document folder back to match that file (History::RevertToSaved): whoever
  // drops a library without saving it leaves no record without its file.
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Reads dataDir + name + ".xxk". Null when there is no such file or the password
  // prompt was refused; throws StoreError for a damaged file. A file this process may
  // not replace opens read-only.
  static std::unique_ptr<Library> Load(const std::string& name, const std::string& dataDir, bool showProgress);

  // Held by value: what the catalogue does to its entries never changes them.
  const std::string& Name() const { return name_; }
  const std::string& Folder() const { return folder_; }  // the document folder, ending in "/"
  const std::string& File() const { return file_; }
  const std::string& DataDir() const { return dataDir_; }
  std::string BinFolder() const { return folder_ + kBinFolderName + "/"; }

  TCodeList& Records() { return *records_; }
  const TCodeList& Records() const { return *records_; }

  // Puts another tree in place of the records and hands back the one replaced. The
  // undo history ends (its steps name the records replaced), and nobody is told:
  // whoever shows the records builds them anew. Modified() stays as it was.
  std::unique_ptr<TCodeList> ReplaceRecords(std::unique_ptr<TCodeList> records);

  // The undo history: every step since the library was opened.
  History& Steps() { return history_; }

  // The id the next new document receives.
  int32_t Counter() { return records_->GetMaxId(); }

  // Whether the records differ from the library file: set by every change, cleared by
  // a save to the file.
  bool Modified() const { return modified_; }
  void MarkModified() { SetModified(true); }
  // Told whenever Modified() changes, so that a window can show it.
  void SetModifiedListener(std::function<void(bool)> listener) { listener_ = std::move(listener); }
  // Told of every change of the records (changes.h tells it); null for none.
  void SetRecordListener(RecordListener* listener) { recordListener_ = listener; }
  RecordListener* ListenerOfRecords() const { return recordListener_; }

  // The history of the documents and of the library file (versioncapture.h), read
  // at its first use.
  VersionStore& Versions();
  // The history as this library holds it in memory, null until Versions made it.
  const VersionStore* VersionsIfMade() const { return versions_.get(); }
  // Tests give the history a clock of their own before its first use.
  void SetVersionClock(VersionStore::Clock clock) { versionClock_ = std::move(clock); }

  // Writes the records to the library file, the file it replaces kept as a version
  // of the library (kLibraryVersionId) and noted as the save's parent, with the
  // copies merged in since (savelineage.h). False when that failed (LastSaveError
  // says why) or the library is read-only; the records stay as they are.
  bool Save(bool showProgress);

  // The contents (SHA-256) of other copies of the library file merged into the
  // records since the last save (librarymerge.h): the next save notes them as its
  // parents too, so that a later merge knows the records hold them. A merge and its
  // undo set them; a save clears them.
  const std::set<std::string>& MergedFrom() const { return mergedFrom_; }
  void SetMergedFrom(std::set<std::string> contents) { mergedFrom_ = std::move(contents); }

  // Whether another program wrote the library file since this library last read or
  // wrote it (ChangedSince).
  bool ChangedOnDisk() const { return ChangedSince(file_, onDisk_); }

  // A read-only library is never written: another program holds it, or its file may
  // not be replaced.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

  // The file of one of this library's documents, empty when it has none.
  std::string DocFile(const TCodeOb& record) const;
  bool HasDocFile(const TCodeOb& record) const;

 private:
  std::string name_;
  std::string dataDir_;
  std::string folder_;
  std::string file_;
  void SetModified(bool modified);

  std::unique_ptr<TCodeList> records_;
  bool modified_ = false;
  std::function<void(bool)> listener_;
  RecordListener* recordListener_ = nullptr;
  History history_;
  FileStamp onDisk_;
  bool readOnly_ = false;
  bool hasFile_ = false;  // read from or written to its file: there is a saved state
  VersionStore::Clock versionClock_ = VersionStore::SystemClock;
  std::unique_ptr<VersionStore> versions_;
  std::set<std::string> mergedFrom_;
};
