#include "library/nodeops.h"

#include <exception>
#include <optional>
#include <set>

#include "library/docfiles.h"
#include "library/library.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace {

bool BlankName(const std::string& name) { return TrimBlanksAndControls(name).empty(); }

std::unique_ptr<TCodeOb> NewFolderRecord(const std::string& name, bool withChildList) {
  auto folder = std::make_unique<TCodeOb>();
  folder->Mc = name;
  folder->NodeStyle = DtFolder;
  if (withChildList) folder->ChildList = std::make_unique<TCodeList>();
  return folder;
}

// Copies a chosen file into the library as a new document under a new id (the
// counter not yet advanced). Reports a failure and answers none.
std::optional<DocFromFile> CopyInDocument(Library& lib, const std::string& file, int32_t& id) {
  const size_t slash = file.rfind('/');
  DocFromFile doc = DocFromFileName(slash == std::string::npos ? file : file.substr(slash + 1));
  if (doc.kind != DtFolder && !NameAccepted(doc.name, true)) return std::nullopt;
  std::string target;
  if (doc.kind != DtFolder) {
    id = AllocDocId(lib.Records(), lib.Folder(), doc.name, doc.kind);
    target = DocFileName(lib.Folder(), doc.name, id, doc.kind);
  }
  if (target.empty() || !CopyFileReplace(file, target)) {
    ShowMessage("导入文件失败，请重新新增文档", kTitleMorv, MsgIcon::Error);
    return std::nullopt;
  }
  return doc;
}

TCodeOb* PlaceImported(Library& lib, tvrlist& list, int at, const std::string& file) {
  int32_t id = 0;
  const std::optional<DocFromFile> doc = CopyInDocument(lib, file, id);
  if (!doc) return nullptr;
  TCodeOb* added = PlaceRecord(lib, list, at, NewDocRecord(doc->name, doc->kind, id));
  IncMaxId(lib.Records());
  return added;
}

}  // namespace

TCodeOb* PlaceRecord(Library& lib, tvrlist& list, int at, std::unique_ptr<TCodeOb> record) {
  TCodeOb* placed = record.get();
  if (at < 0)
    list.AddOb(std::move(record));
  else
    list.InsertOb(at, std::move(record));
  lib.MarkModified();
  return placed;
}

tvrlist& ChildrenOf(Library& lib, TCodeOb* folder) {
  if (!folder) return lib.Records();
  if (!folder->ChildList) folder->ChildList = std::make_unique<TCodeList>();
  return *folder->ChildList;
}

// ---- folders ----

TCodeOb* AddFolder(Library& lib, TCodeOb* folder, const std::string& name) {
  if (BlankName(name) || !NameAccepted(name, false)) return nullptr;
  return PlaceRecord(lib, ChildrenOf(lib, folder), -1, NewFolderRecord(name, true));
}

TCodeOb* InsertFolder(Library& lib, tvrlist& list, int at, const std::string& name) {
  if (BlankName(name) || !NameAccepted(name, false)) return nullptr;
  return PlaceRecord(lib, list, at, NewFolderRecord(name, false));
}

// ---- imported documents ----

TCodeOb* ImportDocument(Library& lib, TCodeOb* folder, const std::string& file) {
  return PlaceImported(lib, ChildrenOf(lib, folder), -1, file);
}

TCodeOb* InsertDocument(Library& lib, tvrlist& list, int at, const std::string& file) {
  return PlaceImported(lib, list, at, file);
}

std::vector<TCodeOb*> ImportBatch(Library& lib, TCodeOb* folder, const std::string& sourceDir,
                                  const std::vector<std::string>& fileNames) {
  std::vector<TCodeOb*> added;
  tvrlist& root = lib.Records();
  if (GetMaxId(root) == 0) IncMaxId(root);
  tvrlist& list = ChildrenOf(lib, folder);
  try {
    for (const std::string& fileName : fileNames) {
      const DocFromFile doc = DocFromFileName(fileName);
      const int32_t id = GetMaxId(root);
      const std::string stored = DocFileName(lib.Folder(), doc.name, id, doc.kind);
      if (stored.empty() || !CopyFileReplace(JoinPath(sourceDir, fileName), stored)) {
        ShowCopyFailed();
        break;
      }
      added.push_back(PlaceRecord(lib, list, -1, NewDocRecord(doc.name, doc.kind, id)));
      IncMaxId(root);
    }
  } catch (const std::exception&) {
    ShowCopyFailed();
  }
  return added;
}

// ---- blank documents ----

TCodeOb* AddBlankDocument(Library& lib, TCodeOb* folder, TDocType kind, const std::string& name,
                          const std::string& templateFile) {
  if (BlankName(name) || !NameAccepted(name, true)) return nullptr;
  tvrlist& list = ChildrenOf(lib, folder);
  tvrlist& root = lib.Records();
  TCodeOb* added = PlaceRecord(lib, list, -1, NewDocRecord(name, kind, AllocDocId(root, lib.Folder(), name, kind)));
  // The record stays when the copy fails; opening it then reports the missing file.
  if (!CopyFileReplace(templateFile, lib.DocFile(*added))) ShowMessage("拷贝文件出错！", kTitleMorv, MsgIcon::Error);
  IncMaxId(root);
  return added;
}

TCodeOb* InsertBlankDocument(Library& lib, tvrlist& list, int at, TDocType kind, const std::string& name,
                             const std::string& templateFile) {
  if (BlankName(name) || !NameAccepted(name, true)) return nullptr;
  tvrlist& root = lib.Records();
  const int32_t id = AllocDocId(root, lib.Folder(), name, kind);
  const std::string target = DocFileName(lib.Folder(), name, id, kind);
  if (target.empty() || !CopyFileReplace(templateFile, target)) {
    ShowMessage("导入文件失败，请重新插入空白 Word文档！", kTitleMorv, MsgIcon::Error);
    return nullptr;
  }
  TCodeOb* added = PlaceRecord(lib, list, at, NewDocRecord(name, kind, id));
  IncMaxId(root);
  return added;
}

// ---- rename ----

bool RenameNode(Library& lib, TCodeOb& record, const std::string& newName) {
  if (newName.empty() || !NameAccepted(newName, record.IsDocument())) return false;
  const std::string oldName = record.Mc;
  record.Mc = newName;
  const auto renamed = [&lib] {
    lib.MarkModified();
    return true;
  };
  if (!record.IsDocument()) return renamed();
  // The record and its file stay paired: a file that cannot follow the new name
  // keeps the old name for both.
  const std::string from = DocFileName(lib.Folder(), oldName, record.ID, record.NodeStyle);
  const std::string to = lib.DocFile(record);
  if (from.empty() || from == to || !FileExists(from)) return renamed();
  const bool shared = FilesNamedElsewhere(lib, &record, {record.ID}).count(from) > 0;
  if (!FileExists(to) && (shared ? CopyFileReplace(from, to) : RenamePath(from, to))) return renamed();
  ShowMessage("文档文件无法更名，名称未修改：\n" + from, kTitleMorv, MsgIcon::Warning);
  record.Mc = oldName;
  return false;
}

// ---- delete ----

void DeleteNode(Library& lib, tvrlist& list, int index) {
  const auto* top = dynamic_cast<const TCodeOb*>(list.ObAt(index));
  if (!list.ObAt(index)) return;
  if (top) {
    // The node first, then its children in order, at every depth.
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
    // A file that a record outside the deleted nodes still names is kept for it.
    const std::set<std::string> keep = FilesNamedElsewhere(lib, top, ids);
    for (const TCodeOb* record : documents) {
      const std::string path = lib.DocFile(*record);
      // A file that is not there is gone already; only a file that stays is an error.
      if (keep.count(path) || path.empty() || !FileExists(path) || DeleteFilePath(path)) continue;
      ShowMessage("删除文件出错！", kTitleMorv, MsgIcon::Error);
    }
  }
  list.DeleteOb(index);
  lib.MarkModified();
}

// ---- moves ----

bool MoveNode(Library& lib, tvrlist& list, int from, int step) {
  const int to = from + step;
  if (from < 0 || from >= list.Count() || to < 0 || to >= list.Count()) return false;
  list.Move(from, to);
  lib.MarkModified();
  return true;
}
