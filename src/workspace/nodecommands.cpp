// The folder and document commands of the workspace's context menu: new and
// inserted folders, imported files, blank documents from the templates, rename,
// open, delete with the files, and moves among siblings.
#include <set>
#include <utility>
#include <vector>

#include "platform/fsops.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "workspace/docfiles.h"
#include "workspace/nodecommands.h"
#include "workspace/workspacewindow.h"

namespace {

// The longest id in decimal: a document name must leave room for it in its file name.
constexpr const char* kWidestId = "2147483647";

// Calls visit for every record of the list and below it, each before its children.
template <class Visit>
void WalkRecords(const tvrlist* list, Visit visit) {
  std::vector<std::pair<const tvrlist*, size_t>> stack;
  if (list) stack.push_back({list, 0});
  while (!stack.empty()) {
    auto& [current, next] = stack.back();
    if (next >= current->Items().size()) {
      stack.pop_back();
      continue;
    }
    const auto* record = dynamic_cast<const TCodeOb*>(current->Items()[next++].get());
    if (record && visit(*record) && record->ChildList) stack.push_back({record->ChildList.get(), 0});
  }
}

// The document files named by records of the open library outside the subtree of
// `skip`, among the given ids: two records name one file only when their ids agree,
// which a drag with IsDelOrgNode other than 1 leaves behind.
std::set<std::string> FilesNamedElsewhere(const TCodeOb* skip, const std::set<int32_t>& ids) {
  std::set<std::string> named;
  if (ids.empty()) return named;
  WalkRecords(App().CurCodeList.get(), [&](const TCodeOb& record) {
    if (&record == skip) return false;
    if (record.IsDocument() && ids.count(record.ID)) named.insert(DocFileName(record));
    return true;
  });
  return named;
}

}  // namespace

const char* const kDocFileFilter =
    "Word和Excel文档(*.doc;*.xls)|*.doc;*.xls|Word文档(*.doc)|*.doc|Excel文档(*.xls)|*.xls";

bool NameAccepted(const std::string& name, bool document) {
  if (name.find('/') != std::string::npos) {
    ShowMessage("名称中不能含有“/”字符，请重新输入！", kTitleMorv, MsgIcon::Warning);
    return false;
  }
  if (document && !IsSafeFileName(name + "_" + kWidestId + ".doc")) {
    ShowMessage("名称太长，无法作为文档的文件名，请缩短名称！", kTitleMorv, MsgIcon::Warning);
    return false;
  }
  return true;
}

std::string OpenLibraryFolder() { return LibraryFolder(TTxtFrm::LibraryName()); }

std::string TemplateFile(TDocType kind) {
  return JoinPath(App().AppDir + kSysFolder, kind == DtXls ? "Blank.xls" : "Blank.doc");
}

bool RemoveDocFile(const TCodeOb& record) {
  const std::string path = DocFileName(record);
  // A file that is not there is gone already; only a file that stays is an error.
  if (path.empty() || !FileExists(path) || DeleteFilePath(path)) return true;
  ShowMessage("删除文件出错！", kTitleMorv, MsgIcon::Error);
  return false;
}

std::optional<ImportedDoc> ImportDocFile(const std::string& file) {
  ImportedDoc doc;
  const size_t slash = file.rfind('/');
  const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  doc.name = Utf8DropLast(base, 4);
  const size_t dot = base.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : AsciiUpper(base.substr(dot));
  if (ext.find("DOC") != std::string::npos)
    doc.kind = DtDoc;
  else if (ext.find("XLS") != std::string::npos)
    doc.kind = DtXls;
  else
    doc.kind = DtFolder;
  if (doc.kind != DtFolder && !NameAccepted(doc.name, true)) return std::nullopt;
  std::string target;
  if (doc.kind != DtFolder && App().CurCodeList) {
    doc.id = AllocDocId(*App().CurCodeList, OpenLibraryFolder(), doc.name, doc.kind);
    target = DocFileName(OpenLibraryFolder(), doc.name, doc.id, doc.kind);
  }
  if (target.empty() || !CopyFileReplace(file, target)) {
    ShowMessage("导入文件失败，请重新新增文档", kTitleMorv, MsgIcon::Error);
    return std::nullopt;
  }
  return doc;
}

std::unique_ptr<TCodeOb> NewDocRecord(const std::string& name, TDocType kind, int32_t id) {
  auto record = std::make_unique<TCodeOb>();
  record->Mc = name;
  record->NodeStyle = kind;
  record->ID = id;
  return record;
}

// ---- folders ----

void TTxtFrm::N_AddNodeClick() {
  TMyTreeNode* selected = SelectedNode();
  const TCodeOb* record = NodeRecord(selected);
  if (!selected) {
    ShowMessage("请选择所要操作的结点!", kTitleMorv);
    return;
  }
  if (record && record->IsDocument()) {
    ShowMessage("文件夹不能增加到文档下!", kTitleMorv);
    return;
  }
  const std::string name = GetPrompts().InputBox(kTitleMorv, "请输入文件夹名称", "");
  if (TrimBlanksAndControls(name).empty() || !NameAccepted(name, false)) return;
  tvrlist* list = FolderChildList(selected);
  if (!list) return;
  auto folder = std::make_unique<TCodeOb>();
  folder->Mc = name;
  folder->NodeStyle = DtFolder;
  folder->ChildList = std::make_unique<TCodeList>();
  TCodeOb& added = *folder;
  list->AddOb(std::move(folder));
  TMyTreeNode* node = AddRecordNode(MTV, selected, added);
  selected->SetExpanded(true);
  node->SetExpanded(true);
  node->SetSelected(true);
}

void TTxtFrm::N_InsertNodeClick() {
  TMyTreeNode* selected = SelectedNode();
  const TCodeOb* record = NodeRecord(selected);
  if (!selected) {
    ShowMessage("请选择所要操作的结点！", kTitleMorv);
    return;
  }
  if (selected->Level() == 0) {
    ShowMessage("根目录不允许插入文件夹！", kTitleMorv);
    return;
  }
  if (record && record->IsDocument()) {
    ShowMessage("文件夹不能插入到文档下！", kTitleMorv);
    return;
  }
  const std::string name = GetPrompts().InputBox(kTitleMorv, "请输入文件夹名称", "");
  if (TrimBlanksAndControls(name).empty() || !NameAccepted(name, false)) return;
  tvrlist* list = ParentList(selected);
  if (!list) return;
  auto folder = std::make_unique<TCodeOb>();
  folder->Mc = name;
  folder->NodeStyle = DtFolder;
  TCodeOb& added = *folder;
  list->InsertOb(selected->Index(), std::move(folder));
  TMyTreeNode* node = MTV->Items().Insert(selected, name);
  BindNode(*node, added);
  node->SetSelected(true);
}

// ---- imported documents ----

TMyTreeNode* TTxtFrm::ImportDocument(const std::string& file, TMyTreeNode* folder) {
  tvrlist* list = FolderChildList(folder);
  if (!list) return nullptr;
  const std::optional<ImportedDoc> doc = ImportDocFile(file);
  if (!doc) return nullptr;
  auto record = NewDocRecord(doc->name, doc->kind, doc->id);
  TCodeOb& added = *record;
  list->AddOb(std::move(record));
  TMyTreeNode* node = AddRecordNode(MTV, folder, added);
  IncMaxId(*App().CurCodeList);
  folder->SetExpanded(true);
  node->SetExpanded(true);
  node->SetSelected(true);
  return node;
}

void TTxtFrm::N_AddTxtClick() {
  TMyTreeNode* folder = FolderForAdding(SelectedNode());
  if (!folder) return;
  FileDialogRequest request;
  request.filter = kDocFileFilter;
  const std::optional<std::string> file = GetPrompts().OpenFile(request);
  if (file) ImportDocument(*file, folder);
}

void TTxtFrm::N_InsertDocClick() {
  TMyTreeNode* selected = SelectedNode();
  tvrlist* list = ParentList(selected);
  if (!selected || selected->Level() == 0 || !list) return;
  FileDialogRequest request;
  request.filter = kDocFileFilter;
  const std::optional<std::string> file = GetPrompts().OpenFile(request);
  if (!file) return;
  const std::optional<ImportedDoc> doc = ImportDocFile(*file);
  if (!doc) return;
  auto record = NewDocRecord(doc->name, doc->kind, doc->id);
  TCodeOb& added = *record;
  list->InsertOb(selected->Index(), std::move(record));
  TMyTreeNode* node = MTV->Items().Insert(selected, doc->name);
  BindNode(*node, added);
  // Until the next rebuild the inserted document shows the plain page when selected.
  node->SetSelectedIndex(kImgPlainPage);
  IncMaxId(*App().CurCodeList);
  node->SetSelected(true);
}

// ---- blank documents ----

void TTxtFrm::NewBlankDocument(TDocType kind) {
  TMyTreeNode* folder = FolderForAdding(SelectedNode());
  if (!folder || !App().CurCodeList) return;
  const std::string name = GetPrompts().InputBox(
      kTitleMorv, kind == DtXls ? "请输入要新增的Excel文档名称" : "请输入要新增的Word文档名称", "");
  if (TrimBlanksAndControls(name).empty() || !NameAccepted(name, true)) return;
  tvrlist* list = FolderChildList(folder);
  if (!list) return;
  tvrlist& root = *App().CurCodeList;
  auto record = NewDocRecord(name, kind, AllocDocId(root, OpenLibraryFolder(), name, kind));
  TCodeOb& added = *record;
  list->AddOb(std::move(record));
  TMyTreeNode* node = AddRecordNode(MTV, folder, added);
  // The node stays when the copy fails; opening it then reports the missing file.
  if (!CopyFileReplace(TemplateFile(kind), DocFileName(added)))
    ShowMessage("拷贝文件出错！", kTitleMorv, MsgIcon::Error);
  IncMaxId(root);
  folder->SetExpanded(true);
  node->SetExpanded(true);
  node->SetSelected(true);
}

void TTxtFrm::InsertBlankDocument(TDocType kind) {
  TMyTreeNode* selected = SelectedNode();
  tvrlist* list = ParentList(selected);
  if (!selected || selected->Level() == 0 || !list || !App().CurCodeList) return;
  const std::string name = GetPrompts().InputBox(
      kTitleMorv, kind == DtXls ? "请输入要插入的Excel文档名称" : "请输入要插入的Word文档名称", "");
  if (TrimBlanksAndControls(name).empty() || !NameAccepted(name, true)) return;
  tvrlist& root = *App().CurCodeList;
  const int32_t id = AllocDocId(root, OpenLibraryFolder(), name, kind);
  const std::string target = DocFileName(OpenLibraryFolder(), name, id, kind);
  if (target.empty() || !CopyFileReplace(TemplateFile(kind), target)) {
    ShowMessage("导入文件失败，请重新插入空白 Word文档！", kTitleMorv, MsgIcon::Error);
    return;
  }
  auto record = NewDocRecord(name, kind, id);
  TCodeOb& added = *record;
  list->InsertOb(selected->Index(), std::move(record));
  TMyTreeNode* node = MTV->Items().Insert(selected, name);
  BindNode(*node, added);
  IncMaxId(root);
  node->SetSelected(true);
}

void TTxtFrm::N_NewBlankWordClick() { NewBlankDocument(DtDoc); }
void TTxtFrm::N_NewBlankXLSClick() { NewBlankDocument(DtXls); }
void TTxtFrm::N_InsBlankWordClick() { InsertBlankDocument(DtDoc); }
void TTxtFrm::N_InsBlankExcelClick() { InsertBlankDocument(DtXls); }

// ---- rename ----

void TTxtFrm::N_EditNameClick() {
  TMyTreeNode* selected = SelectedNode();
  if (!selected) {
    ShowMessage("请选择所要操作的结点！", kTitleMorv);
    return;
  }
  if (selected->Level() == 0) {
    ShowMessage("根目录不允许修改！", kTitleMorv);
    return;
  }
  TCodeOb* record = NodeRecord(selected);
  if (!record) return;
  App().CurCodeOb = record;
  const std::string oldName = record->Mc;
  const std::string newName = GetPrompts().InputBox("更名", "新名称", selected->Text());
  if (newName.empty() || !NameAccepted(newName, record->IsDocument())) return;
  record->Mc = newName;
  selected->SetText(newName);
  if (!record->IsDocument()) return;
  // The record and its file stay paired: a file that cannot follow the new name
  // keeps the old name for both.
  const std::string from = DocFileName(OpenLibraryFolder(), oldName, record->ID, record->NodeStyle);
  const std::string to = DocFileName(*record);
  if (from.empty() || from == to || !FileExists(from)) return;
  // A file another record still names stays for it; this record takes a copy.
  const bool shared = FilesNamedElsewhere(record, {record->ID}).count(from) > 0;
  if (!FileExists(to) && (shared ? CopyFileReplace(from, to) : RenamePath(from, to))) return;
  ShowMessage("文档文件无法更名，名称未修改：\n" + from, kTitleMorv, MsgIcon::Warning);
  record->Mc = oldName;
  selected->SetText(oldName);
}

// ---- open ----

void TTxtFrm::N_ModiDocClick() {
  TMyTreeNode* selected = SelectedNode();
  if (!selected) return;
  if (selected->Id <= 0) {
    ShowMessage("请您选择所要编辑的文档！", kTitleMorv);
    return;
  }
  LaunchDocument();
}

bool TTxtFrm::LaunchDocument() {
  TMyTreeNode* selected = SelectedNode();
  if (!selected || selected->Id <= 0) {
    ShowMessage("不是Office文档节点，Office打不开", kTitleMorv, MsgIcon::Information);
    return false;
  }
  if (!CheckDocFile(selected)) return false;
  const TCodeOb* record = NodeRecord(selected);
  if (!record || !GetPrompts().ShellOpen(DocFileName(*record))) {
    ShowMessage("Office调用失败！", "错误", MsgIcon::Warning);
    return false;
  }
  return true;
}

bool TTxtFrm::CheckDocFile(TMyTreeNode* node) {
  const TCodeOb* record = NodeRecord(node);
  if (!record || !record->IsDocument()) return true;
  const std::string path = DocFileName(*record);
  if (!path.empty() && FileExists(path)) return true;
  ShowMessage("文档文件不存在，或已经损坏！", kTitleMorv, MsgIcon::Error);
  DeleteNode(node);
  return false;
}

// ---- delete ----

void TTxtFrm::N_DleNodeClick() {
  TMyTreeNode* selected = SelectedNode();
  if (!selected) {
    ShowMessage("请选择所要操作的结点！", kTitleMorv);
    return;
  }
  if (selected->Level() == 0) {
    ShowMessage("根结点不充许删除！", kTitleMorv);
    return;
  }
  DeleteNode(selected);
}

void TTxtFrm::DeleteNode(TMyTreeNode* node) {
  if (ShowMessage("此操作将永久删除节点及相关联文档，不可恢复，请确认是否删除?", kTitleMorv, MsgIcon::Question,
                  MsgButtons::YesNo, MsgAnswer::No) != MsgAnswer::Yes)
    return;
  tvrlist* list = ParentList(node);
  if (!list) return;
  DeleteSubtreeFiles(node);
  list->DeleteOb(node->Index());
  node->Delete();
}

void TTxtFrm::DeleteSubtreeFiles(TMyTreeNode* node) {
  // The records below the node mirror its nodes; walking them (node first, then
  // its children in order, at every depth) needs no nodes to be built.
  const TCodeOb* top = NodeRecord(node);
  if (!top) return;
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
  const std::set<std::string> keep = FilesNamedElsewhere(top, ids);
  for (const TCodeOb* record : documents)
    if (!keep.count(DocFileName(*record))) RemoveDocFile(*record);
}

// ---- moves ----

void TTxtFrm::MoveSelected(int step) {
  TMyTreeNode* selected = SelectedNode();
  if (!selected || selected->Level() == 0) return;
  tvrlist* list = ParentList(selected);
  const int from = selected->Index();
  const int to = from + step;
  if (!list || to < 0 || to >= list->Count()) return;
  list->Move(from, to);
  RebuildTree();
}

void TTxtFrm::N_MoveUpClick() { MoveSelected(-1); }
void TTxtFrm::N_MoveDownClick() { MoveSelected(1); }
