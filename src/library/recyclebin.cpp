#include "library/recyclebin.h"

#include <algorithm>
#include <map>
#include <set>

#include "library/binfolder.h"
#include "library/changes.h"
#include "library/docfiles.h"
#include "library/history.h"
#include "library/library.h"
#include "library/versioncapture.h"
#include "platform/fsops.h"
#include "platform/inifile.h"
#include "platform/prompts.h"
#include "store/storefile.h"

namespace {

constexpr const char* kItemFile = "item.ini";
constexpr const char* kNodeFile = "node.xxk";
constexpr const char* kFilesFolder = "files/";

// A file copy of the bin that failed, with its paths and reason.
void TellNotCopied() { ShowMessage("无法复制文件：\n" + LastFileError(), kTitleMorv, MsgIcon::Error); }

// One level of the way from the top level down to the folder a node was in.
struct Level {
  int index;
  std::string name;
};

// The folders whose child lists lead from the top level to list (none for the top level).
std::vector<Level> WayTo(const tvrlist& root, const tvrlist& list) {
  std::vector<std::pair<const tvrlist*, int>> stack;  // a list and the index of its next child
  if (&root != &list) stack.push_back({&root, 0});
  while (!stack.empty()) {
    const auto [current, next] = stack.back();
    if (next >= current->Count()) {
      stack.pop_back();
      continue;
    }
    stack.back().second++;
    const auto* record = dynamic_cast<const TCodeOb*>(current->ObAt(next));
    if (!record || !record->ChildList) continue;
    if (record->ChildList.get() == &list) {
      std::vector<Level> way;
      for (const auto& [level, after] : stack) way.push_back({after - 1, level->ObAt(after - 1)->Mc});
      return way;
    }
    stack.push_back({record->ChildList.get(), 0});
  }
  return {};
}

// The folder the way leads to, level by level: the record at the same place when it
// still has the name, else the first folder of that name; null when one is gone.
TCodeOb* FolderAt(tvrlist& root, const std::vector<Level>& way) {
  tvrlist* list = &root;
  TCodeOb* folder = nullptr;
  for (const Level& level : way) {
    if (!list) return nullptr;
    const auto isFolder = [&](const TVrOb* ob) {
      const auto* record = dynamic_cast<const TCodeOb*>(ob);
      return record && record->NodeStyle == DtFolder && record->Mc == level.name;
    };
    TVrOb* found = isFolder(list->ObAt(level.index)) ? list->ObAt(level.index) : nullptr;
    for (int i = 0; !found && i < list->Count(); ++i)
      if (isFolder(list->ObAt(i))) found = list->ObAt(i);
    if (!found) return nullptr;
    folder = static_cast<TCodeOb*>(found);
    list = folder->ChildList.get();
  }
  return folder;
}

// Moves one node and its files between the library and one bin item, either way:
// a deletion starts in the library, a restore in the bin.
class BinMove : public Change {
 public:
  BinMove(bool deletion, tvrlist& list, int index, std::string item, BinItem info, std::vector<Level> way)
      : deletion_(deletion),
        list_(list),
        index_(index),
        item_(std::move(item)),
        info_(std::move(info)),
        way_(std::move(way)) {}

  // A file of the node: where it lies in the library, and in the item. A shared file
  // (one that records left in the library still name) stays where it is, and the
  // item keeps a copy of it, so that each item can be put back on its own.
  void AddFile(const std::string& inLibrary, const std::string& inBin, bool shared = false) {
    files_.push_back({inLibrary, inBin, shared});
  }
  void Hold(TVrObPtr record) { held_ = std::move(record); }
  // A restored document that took a new id: an undo puts it back under its old one,
  // so that the item is again exactly as the deletion left it.
  void Renumbered(TCodeOb& record, int32_t before, int32_t after) { ids_.push_back({&record, before, after}); }

  TCodeOb* Undo(Library& lib) override { return deletion_ ? FromBin(lib) : ToBin(lib); }
  TCodeOb* Redo(Library& lib) override { return deletion_ ? ToBin(lib) : FromBin(lib); }

  // Writes the item and moves the node and its files into it. When the item cannot be
  // written, nothing changes and the user is told.
  bool IntoBin(Library& lib) {
    ToBin(lib);
    return held_ != nullptr;
  }
  TCodeOb* OutOfBin(Library& lib) { return FromBin(lib); }

 private:
  TCodeOb* ToBin(Library& lib) {
    TCodeList node;
    node.AddOb(TakeFromList(lib, list_, index_));
    SetIds(false);
    if (!CreateFolder(item_ + kFilesFolder) || !WriteAbout() || !SaveFile(node, item_ + kNodeFile, 0, false)) {
      ShowMessage("无法放入回收站：\n" + item_, kTitleMorv, MsgIcon::Error);
      (void)DeleteFolderTree(item_);  // best effort: an item without its node is never listed
      SetIds(true);
      PutInList(lib, list_, index_, node.TakeOb(0));
      return nullptr;
    }
    held_ = node.TakeOb(0);
    for (BinFile& file : files_) {
      // A deletion keeps each file under its own name; a restore names where it was.
      if (file.inBin.empty()) file.inBin = item_ + kFilesFolder + FileNamePart(file.inLibrary);
      if (!file.shared)
        MoveFileOrTell(file.inLibrary, file.inBin);
      else if (!CopyFileReplace(file.inLibrary, file.inBin))
        TellNotCopied();
    }
    lib.MarkModified();
    return nullptr;
  }

  TCodeOb* FromBin(Library& lib) {
    for (const BinFile& file : files_)
      if (!file.shared) MoveFileOrTell(file.inBin, file.inLibrary);
    if (!DeleteFolderTree(item_) && FolderExists(item_))
      ShowMessage("回收站中的这一项未能删除：\n" + LastFileError(), kTitleMorv, MsgIcon::Error);
    SetIds(true);
    auto* record = dynamic_cast<TCodeOb*>(&PutInList(lib, list_, index_, std::move(held_)));
    lib.MarkModified();
    return record;
  }

  void SetIds(bool restored) {
    for (const Renumbering& r : ids_) r.record->ID = restored ? r.after : r.before;
  }

  bool WriteAbout() const {
    IniFile about;
    about.SetText("Item", "Name", info_.name);
    about.SetInt("Item", "Kind", info_.kind);
    if (!info_.text.empty()) about.SetText("Item", "Text", info_.text);
    about.SetText("Item", "Path", info_.path);
    about.SetString("Item", "Deleted", info_.deleted);
    about.SetInt("Item", "Documents", info_.documents);
    about.SetInt("Origin", "Levels", static_cast<long long>(way_.size()));
    for (size_t i = 0; i < way_.size(); ++i) {
      about.SetInt("Origin", "Index" + std::to_string(i + 1), way_[i].index);
      about.SetText("Origin", "Name" + std::to_string(i + 1), way_[i].name);
    }
    return about.Save(item_ + kItemFile);
  }

  bool deletion_;
  tvrlist& list_;
  int index_;
  std::string item_;
  BinItem info_;
  std::vector<Level> way_;
  struct BinFile {
    std::string inLibrary;
    std::string inBin;
    bool shared;
  };
  std::vector<BinFile> files_;
  struct Renumbering {
    TCodeOb* record;  // below held_ or in the library, wherever the node is
    int32_t before;
    int32_t after;
  };
  std::vector<Renumbering> ids_;
  TVrObPtr held_;
};

bool ReadAbout(const std::string& item, BinItem& info, std::vector<Level>* way) {
  IniFile about;
  if (!about.Load(item + kItemFile) || !FileExists(item + kNodeFile)) return false;
  info.name = about.GetText("Item", "Name", "");
  info.kind = static_cast<TDocType>(std::clamp<long long>(about.GetInt("Item", "Kind", DtFolder), DtFolder, DtXls));
  info.text = about.GetText("Item", "Text", "");
  info.path = about.GetText("Item", "Path", "");
  info.deleted = about.GetString("Item", "Deleted", "");
  info.documents = static_cast<int>(about.GetInt("Item", "Documents", 0));
  if (way) {
    const long long levels = about.GetInt("Origin", "Levels", 0);
    for (long long i = 1; i <= levels && about.HasKey("Origin", "Name" + std::to_string(i)); ++i)
      way->push_back({static_cast<int>(about.GetInt("Origin", "Index" + std::to_string(i), -1)),
                      about.GetText("Origin", "Name" + std::to_string(i), "")});
  }
  return true;
}

// The item's node into an empty list: false when it cannot be read or holds no node.
bool ReadNode(const std::string& item, TCodeList& node) {
  try {
    return LoadFile(node, item + kNodeFile, false) && dynamic_cast<TCodeOb*>(node.ObAt(0));
  } catch (const StoreError&) {
    return false;
  }
}

// The ids of every document of the library.
std::set<int32_t> IdsInUse(const Library& lib) {
  std::set<int32_t> ids;
  WalkRecords(&lib.Records(), [&](const TCodeOb& record) {
    if (record.IsDocument()) ids.insert(record.ID);
    return true;
  });
  return ids;
}

// Destroying items is a step like any other: they wait in the history's held folder
// until it ends, since the saved tree may still name a file of theirs (a discard
// brings them back) and earlier steps may lead into them. A bin emptied while the
// library matched its file leaves it so.
bool SetItemsAside(Library& lib, const std::string& caption, const std::vector<std::string>& itemIds) {
  const bool saved = lib.Steps().AtSaved();
  bool all = true;
  {
    StepScope step(lib, caption);
    for (const std::string& id : itemIds) all = SetAside(lib, lib.BinFolder() + id) && all;
  }
  if (saved) lib.Steps().MarkSaved();
  return all;
}

}  // namespace

std::string FileKeptInBin(const Library& lib, const std::string& fileName, const std::string& exceptItem) {
  for (const std::string& item : BinItemIds(lib.BinFolder())) {
    const std::string path = lib.BinFolder() + item + "/" + kFilesFolder + fileName;
    if (item != exceptItem && FileExists(path)) return path;
  }
  return "";
}

std::vector<BinItem> ListBin(const Library& lib) {
  std::vector<BinItem> items;
  for (const std::string& id : BinItemIds(lib.BinFolder())) {
    BinItem item;
    item.id = id;
    if (ReadAbout(lib.BinFolder() + id + "/", item, nullptr)) items.push_back(item);
  }
  return items;
}

void MoveToBin(Library& lib, tvrlist& list, int index) {
  const auto* top = dynamic_cast<const TCodeOb*>(list.ObAt(index));
  if (!top) return;
  std::vector<Level> way = WayTo(lib.Records(), list);
  BinItem info;
  info.name = top->Mc;
  info.kind = top->NodeStyle;
  info.text = top->Text;
  info.path = lib.Name();
  for (const Level& level : way) info.path += " / " + level.name;
  info.deleted = BinTimeNow();

  std::vector<const TCodeOb*> documents;
  std::set<int32_t> ids;
  const auto collect = [&](const TCodeOb& record) {
    if (record.IsDocument()) {
      documents.push_back(&record);
      ids.insert(record.ID);
    }
    return true;
  };
  collect(*top);
  WalkRecords(top->ChildList.get(), collect);
  info.documents = static_cast<int>(documents.size());

  const std::string item = lib.BinFolder() + NewBinItemId(lib.BinFolder()) + "/";
  auto move = std::make_unique<BinMove>(true, list, index, item, info, std::move(way));
  // A file that a record outside the deleted nodes still names stays for it.
  const std::set<std::string> keep = FilesNamedElsewhere(lib, top, ids);
  std::set<std::string> moved;
  for (const TCodeOb* record : documents) {
    const std::string path = lib.DocFile(*record);
    if (!path.empty() && FileExists(path) && moved.insert(path).second) move->AddFile(path, "", keep.count(path) > 0);
  }
  if (move->IntoBin(lib)) lib.Steps().Record(std::move(move));
}

bool MoveOrphanToBin(Library& lib, const std::string& fileName) {
  const std::string path = lib.Folder() + fileName;
  if (fileName.empty() || fileName.front() == '.' || fileName.find('/') != std::string::npos || !FileExists(path))
    return false;
  // The document it would be, as the repair would take it in.
  const std::string text = FileNameAsText(fileName);
  DocFromFile doc = DocFromFileName(text);
  if (const std::optional<DocFileParts> parts = ParseDocFileName(text)) {
    // A file a record names goes only with that record.
    if (FilesNamedElsewhere(lib, nullptr, {parts->id}).count(path)) return false;
    doc = {parts->name, parts->kind, parts->text};
  }
  const std::string ext = DocExtension(doc.kind, doc.text);
  if (!DocNameAccepted(doc.name, ext)) return false;
  StepScope step(lib, "删除文件" + Quoted(text));
  tvrlist& top = lib.Records();
  // Its own id, so that the item never clashes with a document of the library.
  const int32_t id = AllocDocId(top, lib.Folder(), doc.name, ext);
  const std::string named = DocFileName(lib.Folder(), doc.name, id, ext);
  if (named.empty() || !RenameFileIn(lib, path, named)) {
    ShowMessage("无法放入回收站：\n" + path + "\n" + LastFileError(), kTitleMorv, MsgIcon::Error);
    return false;
  }
  const TCodeOb* placed = PlaceRecord(lib, top, -1, NewDocRecord(doc.name, doc.kind, id, doc.text));
  IncMaxId(top);
  MoveToBin(lib, top, top.Count() - 1);
  return top.Count() == 0 || top.ObAt(top.Count() - 1) != placed;
}

TCodeOb* RestoreFromBin(Library& lib, const std::string& itemId) {
  if (!IsBinItemId(itemId)) return nullptr;
  const std::string item = lib.BinFolder() + itemId + "/";
  BinItem info;
  std::vector<Level> way;
  TCodeList node;
  if (!ReadAbout(item, info, &way) || !ReadNode(item, node)) {
    ShowMessage("回收站中的这一项无法读取：\n" + item, kTitleMorv, MsgIcon::Error);
    return nullptr;
  }
  StepScope step(lib, "还原" + Quoted(info.name));
  TCodeOb* folder = FolderAt(lib.Records(), way);
  tvrlist& list = ChildrenOf(lib, folder);
  auto move = std::make_unique<BinMove>(false, list, list.Count(), item, info, std::move(way));

  // Records that shared a file share its new id too, and the file.
  const std::set<int32_t> taken = IdsInUse(lib);
  std::map<std::string, int32_t> newIds;  // by the file's name in the bin
  std::set<std::string> moved;
  std::vector<std::pair<std::string, std::string>> copies;  // from another item into the library
  const auto place = [&](TCodeOb& record) {
    if (!record.IsDocument()) return true;
    const std::string fileName = FileNamePart(lib.DocFile(record));
    const std::string inBin = item + kFilesFolder + fileName;
    const bool hasFile = FileExists(inBin);
    const bool inLibrary = FileExists(lib.DocFile(record));
    // A file left in the library for another record is shared again; one kept only
    // by another item of the bin is copied from there.
    const std::string elsewhere = hasFile || inLibrary ? std::string() : FileKeptInBin(lib, fileName, itemId);
    auto [known, fresh] = newIds.try_emplace(fileName, record.ID);
    const bool sharesLibraryFile = inLibrary && !hasFile;
    // An id the counter has not reached (a bin brought from another copy of the
    // library) is given anew rather than left for the counter to hand out again.
    const bool aheadOfCounter = record.ID >= GetMaxId(lib.Records());
    if (fresh && !sharesLibraryFile && (taken.count(record.ID) || inLibrary || aheadOfCounter)) {
      known->second = AllocDocId(lib.Records(), lib.Folder(), record.Mc, DocExtension(record));
      IncMaxId(lib.Records());
    }
    if (known->second != record.ID) {
      move->Renumbered(record, record.ID, known->second);
      CopyVersions(lib, nullptr, record.ID, known->second);
    }
    record.ID = known->second;
    if (hasFile && moved.insert(inBin).second) move->AddFile(lib.DocFile(record), inBin);
    if (!elsewhere.empty() && fresh) copies.push_back({elsewhere, lib.DocFile(record)});
    return true;
  };
  auto* top = static_cast<TCodeOb*>(node.ObAt(0));
  place(*top);
  WalkRecords<TCodeOb>(top->ChildList.get(), place);
  move->Hold(node.TakeOb(0));
  TCodeOb* restored = move->OutOfBin(lib);
  lib.Steps().Record(std::move(move));
  for (const auto& [from, to] : copies)
    if (!CopyFileIn(lib, from, to)) TellNotCopied();
  return restored;
}

bool PurgeFromBin(Library& lib, const std::string& itemId) {
  if (!IsBinItemId(itemId) || !FolderExists(lib.BinFolder() + itemId)) return false;
  BinItem info;
  ReadAbout(lib.BinFolder() + itemId + "/", info, nullptr);
  return SetItemsAside(lib, "彻底删除" + Quoted(info.name), {itemId});
}

bool EmptyBin(Library& lib) { return SetItemsAside(lib, "清空回收站", BinItemIds(lib.BinFolder())); }
