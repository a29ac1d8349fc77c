/*
 * Changes a library's tree: folders and documents added at the end or inserted, documents imported
 * from files or made from a template, renames, deletes and moves. Where a name is given it is
 * checked before a StepScope captioned with the action opens. A new document takes an id from
 * AllocDocId or the counter, and the counter is advanced with IncMaxId once its record is placed.
 * The functions given a folder work on ChildrenOf it; the Insert variants take a list and a
 * position.
 */
#include "library/nodeops.h"

#include <exception>
#include <optional>
#include <set>

#include "library/docfiles.h"
#include "library/history.h"
#include "library/library.h"
#include "library/recyclebin.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "platform/text.h"

namespace {

// A name of blanks and control characters only counts as none.
bool BlankName(const std::string& name) { return TrimBlanksAndControls(name).empty(); }

// Only AddFolder asks for a child list; InsertFolder's record is made without one.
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
  // Name, kind and text are read from the file's own name, without its folder.
  DocFromFile doc = DocFromFileName(FileNamePart(file));
  const std::string ext = DocExtension(doc.kind, doc.text);
  // A rejected name returns before an id is taken or a file copied.
  if (!DocNameAccepted(doc.name, ext)) return std::nullopt;
  id = AllocDocId(lib.Records(), lib.Folder(), doc.name, ext);
  // An empty path from DocFileName fails like a failed copy.
  const std::string target = DocFileName(lib.Folder(), doc.name, id, ext);
  if (target.empty() || !CopyFileIn(lib, file, target)) {
    ShowMessage("导入文件失败，请重新新增文档", kTitleMorv, MsgIcon::Error);
    return std::nullopt;
  }
  return doc;
}

std::string ImportCaption(const std::string& file) { return "导入" + Quoted(DocFromFileName(FileNamePart(file)).name); }

// Null when the copy-in fails. The counter advances only after the record is placed, so a failed
// import uses up no id.
TCodeOb* PlaceImported(Library& lib, tvrlist& list, int at, const std::string& file) {
  int32_t id = 0;
  const std::optional<DocFromFile> doc = CopyInDocument(lib, file, id);
  if (!doc) return nullptr;
  TCodeOb* added = PlaceRecord(lib, list, at, NewDocRecord(doc->name, doc->kind, id, doc->text));
  IncMaxId(lib.Records());
  return added;
}

}  // namespace

// ---- folders ----

TCodeOb* AddFolder(Library& lib, TCodeOb* folder, const std::string& name) {
  // The checks come before the scope, so a rejected name opens none and returns null.
  if (BlankName(name) || !NameAccepted(name)) return nullptr;
  StepScope step(lib, "新建文件夹" + Quoted(name));
  return PlaceRecord(lib, ChildrenOf(lib, folder), -1, NewFolderRecord(name, true));
}

TCodeOb* InsertFolder(Library& lib, tvrlist& list, int at, const std::string& name) {
  if (BlankName(name) || !NameAccepted(name)) return nullptr;
  StepScope step(lib, "插入文件夹" + Quoted(name));
  return PlaceRecord(lib, list, at, NewFolderRecord(name, false));
}

// ---- imported documents ----

TCodeOb* ImportDocument(Library& lib, TCodeOb* folder, const std::string& file) {
  // The caption comes from the file's name before anything is copied.
  StepScope step(lib, ImportCaption(file));
  return PlaceImported(lib, ChildrenOf(lib, folder), -1, file);
}

TCodeOb* InsertDocument(Library& lib, tvrlist& list, int at, const std::string& file) {
  StepScope step(lib, ImportCaption(file));
  return PlaceImported(lib, list, at, file);
}

std::vector<TCodeOb*> ImportBatch(Library& lib, TCodeOb* folder, const std::string& sourceDir,
                                  const std::vector<std::string>& fileNames) {
  std::vector<TCodeOb*> added;
  StepScope step(lib, "批量导入 " + std::to_string(fileNames.size()) + " 个文档");
  tvrlist& root = lib.Records();
  // A counter at zero is advanced first, so no document of the batch takes id 0.
  if (GetMaxId(root) == 0) IncMaxId(root);
  tvrlist& list = ChildrenOf(lib, folder);
  try {
    for (const std::string& fileName : fileNames) {
      const DocFromFile doc = DocFromFileName(fileName);
      // Each file takes the counter's value as its id, advanced after each placed record. Example:
      // counter 5 and three files give ids 5, 6 and 7 and leave 8.
      const int32_t id = GetMaxId(root);
      const std::string stored = DocFileName(lib.Folder(), doc.name, id, DocExtension(doc.kind, doc.text));
      // A failed copy stops the batch; documents already placed stay and are returned, as after an
      // exception.
      if (stored.empty() || !CopyFileIn(lib, JoinPath(sourceDir, fileName), stored)) {
        ShowCopyFailed();
        break;
      }
      added.push_back(PlaceRecord(lib, list, -1, NewDocRecord(doc.name, doc.kind, id, doc.text)));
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
  // The extension is the template file's, so the new document's file type follows its template.
  const std::string ext = FileExtensionOf(FileNamePart(templateFile));
  if (BlankName(name) || !DocNameAccepted(name, ext)) return nullptr;
  StepScope step(lib, "新建文档" + Quoted(name));
  tvrlist& list = ChildrenOf(lib, folder);
  tvrlist& root = lib.Records();
  const int32_t id = AllocDocId(root, lib.Folder(), name, ext);
  TCodeOb* added = PlaceRecord(lib, list, -1, NewDocRecord(name, kind, id, ExtensionText(kind, ext)));
  // The record stays when the copy fails; opening it then reports the missing file.
  if (!CopyFileIn(lib, templateFile, lib.DocFile(*added))) ShowMessage("拷贝文件出错！", kTitleMorv, MsgIcon::Error);
  // The counter advances whether or not the copy worked, since the record stays either way.
  IncMaxId(root);
  return added;
}

TCodeOb* InsertBlankDocument(Library& lib, tvrlist& list, int at, TDocType kind, const std::string& name,
                             const std::string& templateFile) {
  const std::string ext = FileExtensionOf(FileNamePart(templateFile));
  if (BlankName(name) || !DocNameAccepted(name, ext)) return nullptr;
  StepScope step(lib, "插入文档" + Quoted(name));
  tvrlist& root = lib.Records();
  const int32_t id = AllocDocId(root, lib.Folder(), name, ext);
  // Unlike AddBlankDocument, the file is copied first and the record placed only on success, so a
  // failure changes neither records nor counter.
  const std::string target = DocFileName(lib.Folder(), name, id, ext);
  if (target.empty() || !CopyFileIn(lib, templateFile, target)) {
    ShowMessage("导入文件失败，请重新插入空白 Word文档！", kTitleMorv, MsgIcon::Error);
    return nullptr;
  }
  TCodeOb* added = PlaceRecord(lib, list, at, NewDocRecord(name, kind, id, ExtensionText(kind, ext)));
  IncMaxId(root);
  return added;
}

// ---- rename ----

bool RenameNode(Library& lib, TCodeOb& record, const std::string& newName) {
  // Unlike the adders, this refuses an empty name rather than a blank one.
  if (newName.empty()) return false;
  if (record.IsDocument() ? !DocNameAccepted(newName, DocExtension(record)) : !NameAccepted(newName)) return false;
  StepScope step(lib, "重命名" + Quoted(record.Mc));
  // The record and its file stay paired: a file that cannot follow the new name
  // keeps the old name for both. One that another record still names stays for it,
  // and this record becomes a document of its own: a new id and a copy of the file,
  // as a paste gives, so that two records of one id always name one file.
  const std::string from = lib.DocFile(record);
  const bool shared = !from.empty() && FilesNamedElsewhere(lib, &record, {record.ID}).count(from) > 0;
  const std::string ext = DocExtension(record);
  // Example: two records of id 7 name one file; renaming one gives it a new id from AllocDocId and
  // a copy of the file under the new name, while the other keeps id 7 and the old file.
  const int32_t id = shared ? AllocDocId(lib.Records(), lib.Folder(), newName, ext) : record.ID;
  const std::string to = DocFileName(lib.Folder(), newName, id, ext);
  // The file step runs only for a document whose existing file would change path; otherwise only
  // the record changes. An existing target is refused, so no other file is overwritten.
  if (record.IsDocument() && !from.empty() && from != to && FileExists(from)) {
    if (to.empty() || FileExists(to) || !(shared ? CopyFileIn(lib, from, to) : RenameFileIn(lib, from, to))) {
      ShowMessage("文档文件无法更名，名称未修改：\n" + from, kTitleMorv, MsgIcon::Warning);
      return false;
    }
  }
  // Id and counter change only once the file step has worked, so a refusal leaves the record as it
  // was.
  if (shared) {
    SetRecordId(lib, record, id);
    IncMaxId(lib.Records());
  }
  SetRecordName(lib, record, newName);
  return true;
}

// ---- delete ----

void DeleteNode(Library& lib, tvrlist& list, int index) {
  // An index with no node does nothing; the caption is read before the node leaves the list.
  const TVrOb* ob = list.ObAt(index);
  if (!ob) return;
  StepScope step(lib, "删除" + Quoted(ob->Mc));
  // A TCodeOb goes to the recycle bin; any other node is removed outright.
  if (dynamic_cast<const TCodeOb*>(ob))
    MoveToBin(lib, list, index);
  else
    RemoveRecord(lib, list, index);
}

// ---- moves ----

bool MoveNode(Library& lib, tvrlist& list, int from, int step) {
  const int to = from + step;
  // Both ends must lie in the list; a step past either end opens no scope and reports false.
  if (from < 0 || from >= list.Count() || to < 0 || to >= list.Count()) return false;
  // The sign of step picks the caption.
  StepScope scope(lib, (step < 0 ? "上移" : "下移") + Quoted(list.ObAt(from)->Mc));
  MoveRecord(lib, list, from, to);
  return true;
}
