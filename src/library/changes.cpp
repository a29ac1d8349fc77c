/*
 * Makes the edits of a library's record lists, record fields, id counter, version history and
 * document files undoable. Each public function performs its edit, notifies the library's record
 * listener and pushes a Change into lib.Steps(); those going through Record also mark the library
 * modified. Each Change subclass keeps what it needs to go both ways: a list and its indexes, the
 * old and new values, or file paths. Undo and Redo return the record to show, or null. Indexes and
 * list references stay meaningful only when steps are replayed in the reverse order of their
 * making.
 */
#include "library/changes.h"

#include "library/history.h"
#include "library/library.h"
#include "library/versioncapture.h"
#include "platform/fsops.h"
#include "platform/prompts.h"

namespace {

TCodeOb* AsRecord(TVrOb* ob) { return dynamic_cast<TCodeOb*>(ob); }

// Undo takes the placed record out and holds it, and Redo puts that same object back at the same
// index.
class Placed : public Change {
 public:
  Placed(tvrlist& list, int index) : list_(list), index_(index) {}
  TCodeOb* Undo(Library& lib) override {
    held_ = TakeFromList(lib, list_, index_);
    return nullptr;
  }
  TCodeOb* Redo(Library& lib) override { return AsRecord(&PutInList(lib, list_, index_, std::move(held_))); }

 private:
  tvrlist& list_;
  int index_;
  TVrObPtr held_;
};

// This is the mirror of Placed: it starts out holding the removed record, Undo reinserts it and
// Redo takes it out again.
class Removed : public Change {
 public:
  Removed(tvrlist& list, int index, TVrObPtr held) : list_(list), index_(index), held_(std::move(held)) {}
  TCodeOb* Undo(Library& lib) override { return AsRecord(&PutInList(lib, list_, index_, std::move(held_))); }
  TCodeOb* Redo(Library& lib) override {
    held_ = TakeFromList(lib, list_, index_);
    return nullptr;
  }

 private:
  tvrlist& list_;
  int index_;
  TVrObPtr held_;
};

class Moved : public Change {
 public:
  Moved(tvrlist& list, int from, int to) : list_(list), from_(from), to_(to) {}
  // Undo moves the record from to_ back to from_; both directions return the record at its new
  // position.
  TCodeOb* Undo(Library& lib) override { return Apply(lib, to_, from_); }
  TCodeOb* Redo(Library& lib) override { return Apply(lib, from_, to_); }

 private:
  TCodeOb* Apply(Library& lib, int from, int to) {
    MoveInList(lib, list_, from, to);
    return AsRecord(list_.ObAt(to));
  }
  tvrlist& list_;
  int from_;
  int to_;
};

class Renamed : public Change {
 public:
  // Keeps both names so that Undo and Redo only assign; TellChanged lets the listener refresh the
  // row.
  Renamed(TCodeOb& record, std::string before, std::string after)
      : record_(record), before_(std::move(before)), after_(std::move(after)) {}
  TCodeOb* Undo(Library& lib) override { return Apply(lib, before_); }
  TCodeOb* Redo(Library& lib) override { return Apply(lib, after_); }

 private:
  TCodeOb* Apply(Library& lib, const std::string& name) {
    record_.Mc = name;
    TellChanged(lib, record_);
    return &record_;
  }
  TCodeOb& record_;
  std::string before_;
  std::string after_;
};

class IdChanged : public Change {
 public:
  IdChanged(TCodeOb& record, int32_t before, int32_t after) : record_(record), before_(before), after_(after) {}
  TCodeOb* Undo(Library& lib) override { return Apply(lib, before_); }
  TCodeOb* Redo(Library& lib) override { return Apply(lib, after_); }

 private:
  TCodeOb* Apply(Library& lib, int32_t id) {
    record_.ID = id;
    TellChanged(lib, record_);
    return &record_;
  }
  TCodeOb& record_;
  int32_t before_;
  int32_t after_;
};

class ChildListMade : public Change {
 public:
  explicit ChildListMade(TCodeOb& folder) : folder_(folder) {}
  // The list itself is kept: later changes of the step name it.
  TCodeOb* Undo(Library& lib) override {
    // Redo moves the same list object back, so the references that later changes of the step hold
    // point at it again.
    held_ = std::move(folder_.ChildList);
    TellChanged(lib, folder_);
    return nullptr;
  }
  TCodeOb* Redo(Library& lib) override {
    folder_.ChildList = std::move(held_);
    TellChanged(lib, folder_);
    return nullptr;
  }
  bool Visible() const override { return false; }

 private:
  TCodeOb& folder_;
  TVrListPtr held_;
};

// A file copied into the document folder; displaced holds the file it replaced.
class FileAdded : public Change {
 public:
  FileAdded(std::string path, std::string displaced) : path_(std::move(path)), displaced_(std::move(displaced)) {}
  TCodeOb* Undo(Library& lib) override {
    // The held path is chosen on the first undo and reused afterwards, so Redo knows where the
    // added file went. The added file leaves first, then the displaced one returns to path.
    if (held_.empty()) held_ = lib.Steps().HeldPath();
    MoveFileOrTell(path_, held_);
    if (!displaced_.empty()) MoveFileOrTell(displaced_, path_);
    return nullptr;
  }
  TCodeOb* Redo(Library&) override {
    // Redo goes in reverse: the displaced file is moved out first, freeing path for the added one.
    if (!displaced_.empty()) MoveFileOrTell(path_, displaced_);
    MoveFileOrTell(held_, path_);
    return nullptr;
  }

 private:
  std::string path_;
  std::string displaced_;
  std::string held_;
};

class FileRenamed : public Change {
 public:
  FileRenamed(std::string from, std::string to) : from_(std::move(from)), to_(std::move(to)) {}
  TCodeOb* Undo(Library&) override {
    MoveFileOrTell(to_, from_);
    return nullptr;
  }
  TCodeOb* Redo(Library&) override {
    MoveFileOrTell(from_, to_);
    return nullptr;
  }

 private:
  std::string from_;
  std::string to_;
};

void SetCounter(Library& lib, CounterState state) {
  TCodeList& root = lib.Records();
  // An empty state means the root had no attribute object, so undoing to it removes the object
  // again.
  if (!state) {
    root.AttOb.reset();
    return;
  }
  root.GetMaxId();  // attaches the attribute object when there is none
  root.GetAttOb()->ID = *state;
}

class CounterChanged : public Change {
 public:
  CounterChanged(CounterState before, CounterState after) : before_(before), after_(after) {}
  TCodeOb* Undo(Library& lib) override {
    SetCounter(lib, before_);
    return nullptr;
  }
  TCodeOb* Redo(Library& lib) override {
    SetCounter(lib, after_);
    return nullptr;
  }

 private:
  CounterState before_;
  CounterState after_;
};

// An undo forgets the copy's history, so that an id handed out again after the undo
// starts without the versions of a document it never was.
class HistoryCopied : public Change {
 public:
  HistoryCopied(std::shared_ptr<const VersionStore> store, int32_t from, int32_t to, std::string onlyFile)
      : store_(std::move(store)), from_(from), to_(to), onlyFile_(std::move(onlyFile)) {}
  TCodeOb* Undo(Library& lib) override {
    lib.Versions().DropHistory(to_);
    return nullptr;
  }
  TCodeOb* Redo(Library& lib) override {
    lib.Versions().CopyHistory(store_ ? *store_ : lib.Versions(), from_, to_, onlyFile_);
    return nullptr;
  }

 private:
  std::shared_ptr<const VersionStore> store_;  // null: the library's own
  int32_t from_;
  int32_t to_;
  std::string onlyFile_;
};

void Record(Library& lib, std::unique_ptr<Change> change) {
  // Every change recorded through here marks the library modified.
  lib.MarkModified();
  lib.Steps().Record(std::move(change));
}

}  // namespace

TCodeOb* PlaceRecord(Library& lib, tvrlist& list, int at, std::unique_ptr<TCodeOb> record) {
  TCodeOb* placed = record.get();
  // An index out of range appends, e.g. at=-1 or at=Count()+3 becomes Count(), and Placed stores
  // the adjusted index.
  if (at < 0 || at > list.Count()) at = list.Count();
  PutInList(lib, list, at, std::move(record));
  Record(lib, std::make_unique<Placed>(list, at));
  return placed;
}

void CopyVersions(Library& lib, std::shared_ptr<const VersionStore> from, int32_t fromId, int32_t toId,
                  const std::string& onlyFile) {
  const VersionStore& source = from ? *from : lib.Versions();
  // Nothing is recorded when the library is read-only, the source has no versions for fromId, or
  // the copy fails. A null from stays null in the change, meaning the library's own store.
  if (lib.ReadOnly() || source.Versions(fromId).empty() || !lib.Versions().CopyHistory(source, fromId, toId, onlyFile))
    return;
  Record(lib, std::make_unique<HistoryCopied>(std::move(from), fromId, toId, onlyFile));
}

void RemoveRecord(Library& lib, tvrlist& list, int index) {
  // An invalid index leaves the list untouched and records nothing.
  if (!list.ObAt(index)) return;
  TVrObPtr taken = TakeFromList(lib, list, index);
  Record(lib, std::make_unique<Removed>(list, index, std::move(taken)));
}

void MoveRecord(Library& lib, tvrlist& list, int from, int to) {
  MoveInList(lib, list, from, to);
  Record(lib, std::make_unique<Moved>(list, from, to));
}

void SetRecordName(Library& lib, TCodeOb& record, const std::string& name) {
  // The change is built before the assignment so it captures the old name from record.Mc.
  Record(lib, std::make_unique<Renamed>(record, record.Mc, name));
  record.Mc = name;
  TellChanged(lib, record);
}

void SetRecordId(Library& lib, TCodeOb& record, int32_t id) {
  Record(lib, std::make_unique<IdChanged>(record, record.ID, id));
  record.ID = id;
  TellChanged(lib, record);
}

// A null folder stands for the library root. A missing child list is made on demand and recorded
// as a step of its own, without marking the library modified, so that undoing removes the empty
// list again.
tvrlist& ChildrenOf(Library& lib, TCodeOb* folder) {
  if (!folder) return lib.Records();
  if (!folder->ChildList) {
    folder->ChildList = std::make_unique<TCodeList>();
    lib.Steps().Record(std::make_unique<ChildListMade>(*folder));
    TellChanged(lib, *folder);
  }
  return *folder->ChildList;
}

TVrOb& PutInList(Library& lib, tvrlist& list, int at, TVrObPtr record) {
  TVrOb& put = *record;
  list.InsertOb(at, std::move(record));
  if (RecordListener* listener = lib.ListenerOfRecords()) listener->Inserted(list, at, put);
  return put;
}

TVrObPtr TakeFromList(Library& lib, tvrlist& list, int index) {
  TVrObPtr taken = list.TakeOb(index);
  if (RecordListener* listener = lib.ListenerOfRecords()) listener->Removed(list, index, *taken);
  return taken;
}

void MoveInList(Library& lib, tvrlist& list, int from, int to) {
  list.Move(from, to);
  if (RecordListener* listener = lib.ListenerOfRecords()) listener->Moved(list, from, to);
}

void TellChanged(Library& lib, TCodeOb& record) {
  if (RecordListener* listener = lib.ListenerOfRecords()) listener->Changed(record);
}

bool CopyFileIn(Library& lib, const std::string& from, const std::string& path) {
  std::string displaced;
  // An existing file is first captured into the version history, then moved to a held path. If
  // that move fails, nothing is copied.
  if (FileExists(path)) {
    CaptureBeforeOverwrite(lib, path);
    displaced = lib.Steps().HeldPath();
    if (!MoveFileTo(path, displaced)) return false;
  }
  if (!CopyFileReplace(from, path)) {
    // When the copy fails, the displaced file is moved back and no change is recorded.
    if (!displaced.empty()) MoveFileTo(displaced, path);
    return false;
  }
  lib.Steps().Record(std::make_unique<FileAdded>(path, displaced));
  return true;
}

bool RenameFileIn(Library& lib, const std::string& from, const std::string& to) {
  if (!RenamePath(from, to)) return false;
  lib.Steps().Record(std::make_unique<FileRenamed>(from, to));
  return true;
}

bool SetAside(Library& lib, const std::string& path) {
  // The file goes to a held path and is recorded as a rename, so an undo moves it back.
  const std::string held = lib.Steps().HeldPath();
  if (!MoveFileTo(path, held)) return false;
  lib.Steps().Record(std::make_unique<FileRenamed>(path, held));
  return true;
}

CounterState CounterOf(Library& lib) {
  // Without an attribute object the state is empty, which keeps "no object" apart from any counter
  // value.
  if (!lib.Records().AttOb) return std::nullopt;
  return GetMaxId(lib.Records());
}

std::unique_ptr<Change> CounterChange(Library& lib, CounterState before) {
  const CounterState after = CounterOf(lib);
  // Returns null when the counter did not change, so the caller records nothing. before must come
  // from CounterOf taken before the edit.
  if (after == before) return nullptr;
  return std::make_unique<CounterChanged>(before, after);
}

bool MoveFileTo(const std::string& from, const std::string& to) {
  const size_t slash = to.rfind('/');
  // The target's parent folder is created first, e.g. "/a/b" for "/a/b/c.doc". A target without a
  // slash is renamed directly.
  if (slash != std::string::npos && !CreateFolder(to.substr(0, slash))) return false;
  return RenamePath(from, to);
}

void MoveFileOrTell(const std::string& from, const std::string& to) {
  // Undo and Redo cannot report failure, so a failed move is shown to the user instead.
  if (!MoveFileTo(from, to)) ShowMessage("无法移动文件：\n" + from + "\n→ " + to, kTitleMorv, MsgIcon::Error);
}
