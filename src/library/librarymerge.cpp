#include "library/librarymerge.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>

#include "library/changes.h"
#include "library/conflictnames.h"
#include "library/docfiles.h"
#include "library/givenpassword.h"
#include "library/history.h"
#include "library/library.h"
#include "library/nodeops.h"
#include "library/recyclebin.h"
#include "library/savelineage.h"
#include "library/transfer.h"
#include "library/versioncapture.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "platform/sha256.h"
#include "store/storefile.h"

namespace {

// A library file's content as a tree; null when it cannot be read.
std::unique_ptr<TCodeList> TreeOf(const std::string& bytes) {
  auto tree = std::make_unique<TCodeList>();
  try {
    if (LoadFromBytes(*tree, bytes, false)) return tree;
  } catch (const StoreError&) {
    // damaged: no tree
  }
  return nullptr;
}

// The tree of the last save both the library file and the copy descend from, as the
// notes of the saves (savelineage.h) link them and the library's versions keep it.
std::unique_ptr<TCodeList> CommonBase(Library& lib, const std::string& copyContent, const std::string& copyBytes) {
  const std::optional<std::string> ours = Sha256HexOfFile(lib.File());
  if (!ours) return nullptr;
  VersionStore& store = lib.Versions();
  const std::vector<Version> saved = store.Versions(kLibraryVersionId);
  std::unique_ptr<TCodeList> base;
  const auto readable = [&](const std::string& content) {
    std::string bytes;
    if (content == copyContent) {
      bytes = copyBytes;
    } else if (content == *ours) {
      if (!ReadWholeFile(lib.File(), bytes)) return false;
    } else {
      const auto version =
          std::find_if(saved.begin(), saved.end(), [&](const Version& v) { return v.sha256 == content; });
      std::optional<std::string> read;
      if (version == saved.end() || !(read = store.Read(kLibraryVersionId, version->k))) return false;
      bytes = std::move(*read);
    }
    base = TreeOf(bytes);
    return base != nullptr;
  };
  if (!SaveLineage(store.Folder()).NearestCommon(*ours, copyContent, readable)) return nullptr;
  return base;
}

// The copy as the newest version of the library file, labelled with its device.
bool KeepCopyAsVersion(Library& lib, const MergePlan& plan, std::string& why) {
  if (lib.ReadOnly()) {
    why = "the library is read-only";
    return false;
  }
  VersionStore& store = lib.Versions();
  const VersionStore::Captured captured = store.Capture(kLibraryVersionId, plan.copyFile, VersionSource::Save);
  if (captured == VersionStore::Captured::Failed) {
    why = plan.copyFile + ": not kept as a version: " + store.Error();
    return false;
  }
  if (captured == VersionStore::Captured::New)
    (void)store.Label(kLibraryVersionId, store.Versions(kLibraryVersionId).front().k, "冲突副本 " + plan.host);
  return true;
}

// The copies merged into the records since the last save (Library::MergedFrom).
class MergedFromChanged : public Change {
 public:
  MergedFromChanged(std::set<std::string> before, std::set<std::string> after)
      : before_(std::move(before)), after_(std::move(after)) {}
  TCodeOb* Undo(Library& lib) override {
    lib.SetMergedFrom(before_);
    return nullptr;
  }
  TCodeOb* Redo(Library& lib) override {
    lib.SetMergedFrom(after_);
    return nullptr;
  }

 private:
  std::set<std::string> before_;
  std::set<std::string> after_;
};

void NoteMergedFrom(Library& lib, const std::string& content) {
  std::set<std::string> after = lib.MergedFrom();
  after.insert(content);
  lib.Steps().Record(std::make_unique<MergedFromChanged>(lib.MergedFrom(), after));
  lib.SetMergedFrom(std::move(after));
}

// Makes the library's records the merged tree, through the operations every command
// uses: records of ours are moved, renamed, and deleted into the recycle bin with
// their files; records of theirs are placed, their files found in the document
// folder (the synchroniser brought them) or the recycle bin, renamed or copied for
// those under a new id. Files that records of either side named and the merged tree
// names no more go to the recycle bin too, so that the check finds the library sound.
class MergeInto {
 public:
  MergeInto(Library& lib, const MergedTree& merged, const tvrlist& theirs)
      : lib_(lib), merged_(merged), live_(merged.nodes.size(), nullptr) {
    for (size_t i = 0; i < merged.nodes.size(); ++i) {
      const MergedNode& node = merged.nodes[i];
      if (node.from == MergedNode::From::Ours) {
        live_[i] = const_cast<TCodeOb*>(node.ours);
        nodeOf_[node.ours] = i;
        if (node.ours->IsDocument())
          keptFiles_.insert(DocFileName(lib.Folder(), node.name, node.ours->ID, DocExtension(*node.ours)));
      } else if (node.from == MergedNode::From::Theirs) {
        keptFiles_.insert(lib.DocFile(*node.theirs));
      }
    }
    FindLists(lib.Records());
    for (const tvrlist* side : {static_cast<const tvrlist*>(&lib.Records()), &theirs})
      for (const TCodeOb* record : DocumentsBelow(side)) namedBefore_.insert(lib.DocFile(*record));
  }

  void Run() {
    if (merged_.counter > lib_.Counter()) lib_.Records().GetAttOb()->ID = merged_.counter;
    Arrange(lib_.Records(), merged_.top);
    DeleteTheRest();
    BinLeftoverFiles();
  }

 private:
  void FindLists(tvrlist& list) {
    for (const TVrObPtr& ob : list.Items()) {
      listOf_[ob.get()] = &list;
      if (auto* record = dynamic_cast<TCodeOb*>(ob.get()); record && record->ChildList) FindLists(*record->ChildList);
    }
  }

  // Puts the merged children first in list, in order, and arranges each below.
  void Arrange(tvrlist& list, const std::vector<size_t>& children) {
    for (size_t i = 0; i < children.size(); ++i) {
      const size_t node = children[i];
      const int at = static_cast<int>(i);
      TCodeOb* record = Bring(node, list, at);
      if (list.ObAt(at) != record) MoveRecord(lib_, list, list.IndexOf(record), at);
      if (!merged_.nodes[node].children.empty()) Arrange(ChildrenOf(lib_, record), merged_.nodes[node].children);
    }
  }

  // The node's record in list: ours' renamed as merged, and moved there (to index at)
  // from another list, or theirs' placed at index at.
  TCodeOb* Bring(size_t node, tvrlist& list, int at) {
    const MergedNode& merged = merged_.nodes[node];
    TCodeOb* record = live_[node];
    if (!record) {
      record = PlaceRecord(lib_, list, at, RecordOf(merged));
      live_[node] = record;
      nodeOf_[record] = node;
      listOf_[record] = &list;
    } else if (listOf_.at(record) != &list) {
      record = MoveHere(*record, list, at);
    }
    if (record->Mc != merged.name) Rename(*record, merged.name);
    return record;
  }

  TCodeOb* MoveHere(TCodeOb& record, tvrlist& list, int at) {
    tvrlist& from = *listOf_.at(&record);
    TCodeOb* moved = MoveByDrop(lib_, from, from.IndexOf(&record), list, list.ObAt(at), false);
    if (!moved) return &record;
    Follow(record, *moved, list);
    return moved;
  }

  // A record moved is a copy of the one it was, with everything below it: each
  // record below is known by its copy from now on.
  void Follow(const TCodeOb& was, TCodeOb& now, tvrlist& list) {
    listOf_[&now] = &list;
    if (const auto node = nodeOf_.find(&was); node != nodeOf_.end()) {
      live_[node->second] = &now;
      nodeOf_[&now] = node->second;
    }
    if (!was.ChildList || !now.ChildList) return;
    for (int i = 0; i < now.ChildList->Count(); ++i) {
      TVrOb* after = now.ChildList->ObAt(i);
      listOf_[after] = now.ChildList.get();
      const auto* before = dynamic_cast<const TCodeOb*>(was.ChildList->ObAt(i));
      if (auto* record = dynamic_cast<TCodeOb*>(after); record && before) Follow(*before, *record, *now.ChildList);
    }
  }

  // A document's file follows its new name, unless the synchroniser brought it
  // under that name already.
  void Rename(TCodeOb& record, const std::string& name) {
    const std::string from = lib_.DocFile(record);
    const std::string to = DocFileName(lib_.Folder(), name, record.ID, DocExtension(record));
    if (record.IsDocument() && FileExists(from) && !FileExists(to))
      RenameNode(lib_, record, name);
    else
      SetRecordName(lib_, record, name);
  }

  // A new record for a node of theirs, with its file.
  std::unique_ptr<TCodeOb> RecordOf(const MergedNode& node) {
    auto record = std::make_unique<TCodeOb>();
    TCodeOb::AssignAObToBOb(node.theirs, record.get());
    record->Mc = node.name;
    if (node.theirs->ChildList) record->ChildList = std::make_unique<TCodeList>();
    if (record->IsDocument()) BringFile(node, *record);
    return record;
  }

  // Theirs' file under the record's name and id: a document of theirs under its own
  // id finds it in the folder, or in the recycle bin when this side deleted it. One
  // under a new id takes theirs' file by its new name, or a copy of it (or of ours',
  // for a copy kept beside ours) where a record still names it; its history goes
  // with it, a copy beside ours taking the whole history of the id as a paste does.
  void BringFile(const MergedNode& node, TCodeOb& record) {
    const std::string theirs = lib_.DocFile(*node.theirs);
    if (node.from != MergedNode::From::Theirs) {
      record.ID = AllocDocId(lib_.Records(), lib_.Folder(), record.Mc, DocExtension(record));
      IncMaxId(lib_.Records());
      if (node.from == MergedNode::From::Renumbered)
        CopyVersions(lib_, nullptr, node.theirs->ID, record.ID, FileNamePart(theirs));
      else
        CopyVersions(lib_, nullptr, node.theirs->ID, record.ID);
    }
    // Where no base was known, ours' record of a document kept twice may have lost its
    // file to theirs' rename, which the synchroniser carried: it takes a copy.
    if (node.from == MergedNode::From::Copy && FileExists(theirs)) {
      const std::string ours = lib_.DocFile(*node.ours);
      if (!ours.empty() && !FileExists(ours) && !CopyFileIn(lib_, theirs, ours)) TellNotPlaced(ours);
    }
    const std::string path = lib_.DocFile(record);
    if (path.empty() || FileExists(path)) return;
    std::string from = theirs;
    if (!FileExists(from) && node.from == MergedNode::From::Copy) from = lib_.DocFile(*node.ours);
    if (!FileExists(from)) from = FileKeptInBin(lib_, FileNamePart(theirs));
    if (from.empty()) return;  // the check tells a document without its file
    const bool free = from == theirs && !keptFiles_.count(theirs);
    if (!(free ? RenameFileIn(lib_, from, path) : CopyFileIn(lib_, from, path))) TellNotPlaced(path);
  }

  static void TellNotPlaced(const std::string& path) {
    ShowMessage("无法放入文档文件：\n" + path + "\n" + LastFileError(), kTitleMorv, MsgIcon::Error);
  }

  // Every record not merged (deleted as theirs deleted it) goes to the recycle bin
  // with what is still below it.
  void DeleteTheRest() {
    std::vector<std::pair<tvrlist*, const TVrOb*>> gone;
    Gather(lib_.Records(), gone);
    for (const auto& [list, record] : gone) MoveToBin(lib_, *list, list->IndexOf(record));
  }

  void Gather(tvrlist& list, std::vector<std::pair<tvrlist*, const TVrOb*>>& gone) const {
    for (const TVrObPtr& ob : list.Items()) {
      auto* record = dynamic_cast<TCodeOb*>(ob.get());
      if (!record) continue;
      if (!nodeOf_.count(record))
        gone.push_back({&list, record});
      else if (record->ChildList)
        Gather(*record->ChildList, gone);
    }
  }

  void BinLeftoverFiles() {
    std::set<std::string> named;
    for (const TCodeOb* record : DocumentsBelow(&lib_.Records())) named.insert(lib_.DocFile(*record));
    for (const std::string& path : namedBefore_)
      if (!path.empty() && !named.count(path) && FileExists(path)) MoveOrphanToBin(lib_, FileNamePart(path));
  }

  Library& lib_;
  const MergedTree& merged_;
  std::vector<TCodeOb*> live_;                         // each merged node's record, once there is one
  std::unordered_map<const TVrOb*, size_t> nodeOf_;    // the merged node of a record
  std::unordered_map<const TVrOb*, tvrlist*> listOf_;  // the list a record is in
  std::set<std::string> keptFiles_;                    // files the merged tree names under their own ids
  std::set<std::string> namedBefore_;                  // files records of either side named
};

}  // namespace

std::string ConflictCopyDevice(const std::string& copyFile) {
  const std::optional<ConflictName> name = ParseConflictName(FileNamePart(copyFile));
  return name && !name->device.empty() ? name->device : "其他设备";
}

MergePlan PlanMerge(Library& lib, const std::string& copyFile) {
  MergePlan plan;
  plan.copyFile = copyFile;
  plan.host = ConflictCopyDevice(copyFile);
  std::string bytes;
  if (!ReadWholeFile(copyFile, bytes)) {
    plan.why = "cannot be read: " + LastFileError();
    return plan;
  }
  plan.copyContent = Sha256Hex(bytes);
  // The copy and the base are the library's own: they take its password.
  const std::string& password = lib.Records().HeadPassword;
  GivenPassword answer(password.empty() ? std::nullopt : std::optional<std::string>(password));
  const ThreadStoreUi ui(&answer);
  plan.theirs = TreeOf(bytes);
  if (!plan.theirs) {
    plan.why = answer.asked ? "not opened with the library's password" : "not a library file, or damaged";
    return plan;
  }
  plan.base = CommonBase(lib, plan.copyContent, bytes);
  MergedTree merged = MergeTrees(plan.base.get(), lib.Records(), *plan.theirs, plan.host);
  plan.counts = merged.counts;
  plan.lines = std::move(merged.lines);
  return plan;
}

bool ApplyMerge(Library& lib, const MergePlan& plan, std::string& why) {
  if (!plan.Readable()) {
    why = plan.copyFile + ": " + plan.why;
    return false;
  }
  if (!KeepCopyAsVersion(lib, plan, why)) return false;
  const MergedTree merged = MergeTrees(plan.base.get(), lib.Records(), *plan.theirs, plan.host);
  StepScope step(lib, "合并冲突副本" + Quoted(plan.host));
  MergeInto(lib, merged, *plan.theirs).Run();
  NoteMergedFrom(lib, plan.copyContent);
  if (!SetAside(lib, plan.copyFile))
    ShowMessage("冲突副本已合并，但无法移走：\n" + plan.copyFile + "\n" + LastFileError(), kTitleMorv,
                MsgIcon::Warning);
  // Even a merge that changed no record is saved: the save notes the copy as merged.
  lib.MarkModified();
  return true;
}

bool KeepCurrent(Library& lib, const MergePlan& plan, std::string& why) {
  if (plan.copyContent.empty()) {
    why = plan.copyFile + ": " + plan.why;
    return false;
  }
  if (!KeepCopyAsVersion(lib, plan, why)) return false;
  if (const std::optional<std::string> ours = Sha256HexOfFile(lib.File()))
    (void)NoteSave(lib.Versions().Folder(), *ours, {plan.copyContent});
  if (!DeleteFilePath(plan.copyFile)) {
    why = plan.copyFile + ": kept as a version but not removed: " + LastFileError();
    return false;
  }
  return true;
}
