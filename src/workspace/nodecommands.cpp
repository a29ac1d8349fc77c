// The folder and document commands of the workspace's context menu: new and
// inserted folders, imported files, blank documents from the templates, rename,
// open, delete with the files, and moves among siblings. The selection rules and
// the questions are here; the changes are the library core's (library/nodeops.h).
#include "workspace/nodecommands.h"
#include "library/backup.h"
#include "library/docfiles.h"
#include "library/nodeops.h"
#include "library/versioncapture.h"
#include "platform/prompts.h"
#include "shell/desktophints.h"
#include "shell/startfolder.h"
#include "workspace/docfilters.h"
#include "workspace/mimetypes.h"
#include "workspace/workspacewindow.h"

namespace {

// Opens the file dialog in the user files folder with the last import filter preselected; a
// cancelled dialog returns empty and leaves the remembered file and filter as they were.
std::optional<std::string> ChooseDocFile() {
  FileDialogRequest request;
  request.filter = ImportFilterString();
  request.directory = UserFilesFolder();
  // The caption goes in by pointer, so the dialog both preselects it and hands back the filter the
  // user ended on, which is then stored as an index.
  std::string choice = ImportFilters()[LastImportFilter()].caption;
  request.filterChoice = &choice;
  std::optional<std::string> file = GetPrompts().OpenFile(request);
  if (!file) return file;
  RememberUserFile(*file);
  RememberImportFilter(ImportFilterIndex(choice));
  return file;
}

// The template of a new blank document, in the format the settings choose.
std::string BlankTemplate(TDocType kind) {
  return Folders().TemplateFile(kind, ReadWorkspaceSettings(SettingsFile()).openXmlDocuments);
}

}  // namespace

// ---- folders ----

void TTxtFrm::N_AddNodeClick() {
  TMyTreeNode* selected = SelectedNode();
  const TCodeOb* record = NodeRecord(selected);
  if (!selected) {
    ShowMessage("请选择所要操作的结点!", kTitleMorv);
    return;
  }
  // Only a document refuses new folders: a selected folder or a node without a record passes.
  if (record && record->IsDocument()) {
    ShowMessage("文件夹不能增加到文档下!", kTitleMorv);
    return;
  }
  const std::string name = GetPrompts().InputBox(kTitleMorv, "请输入文件夹名称", "");
  TCodeOb* folder = nullptr;
  // FolderOf turns the selection into the folder that receives the new one; when it answers false,
  // or no library is open, the typed name is dropped without a message.
  if (!Lib() || !FolderOf(selected, folder)) return;
  // Only a folder the core actually added is shown; a null from AddFolder shows nothing.
  if (TCodeOb* added = AddFolder(*Lib(), folder, name)) ShowRecord(added);
}

void TTxtFrm::N_InsertNodeClick() {
  TMyTreeNode* selected = SelectedNode();
  const TCodeOb* record = NodeRecord(selected);
  if (!selected) {
    ShowMessage("请选择所要操作的结点！", kTitleMorv);
    return;
  }
  // Inserting puts the new folder among the selected node's siblings, and the root has none.
  if (selected->Level() == 0) {
    ShowMessage("根目录不允许插入文件夹！", kTitleMorv);
    return;
  }
  if (record && record->IsDocument()) {
    ShowMessage("文件夹不能插入到文档下！", kTitleMorv);
    return;
  }
  const std::string name = GetPrompts().InputBox(kTitleMorv, "请输入文件夹名称", "");
  tvrlist* list = ParentList(selected);
  if (!list || !Lib()) return;
  // The new folder takes the selected node's position in its parent's list.
  if (TCodeOb* added = InsertFolder(*Lib(), *list, selected->Index(), name)) ShowRecord(added);
}

// ---- imported documents ----

void TTxtFrm::ImportOnto(TMyTreeNode* node, const std::string& file) {
  // PlaceOntoNode resolves the node to the folder that receives the import, with the
  // LastInItsFolder rule for a document node; no place means nothing is imported.
  const std::optional<Place> place = PlaceOntoNode(node, OntoDocument::LastInItsFolder);
  if (!Lib() || !place) return;
  if (TCodeOb* added = ::ImportDocument(*Lib(), place->folder, file)) ShowRecord(added);
}

// Unlike the folder commands, a missing selection ends here without a message.
void TTxtFrm::N_AddTxtClick() {
  TMyTreeNode* selected = SelectedNode();
  if (!selected) return;
  if (const std::optional<std::string> file = ChooseDocFile()) ImportOnto(selected, *file);
}

void TTxtFrm::N_InsertDocClick() {
  TMyTreeNode* selected = SelectedNode();
  tvrlist* list = ParentList(selected);
  // The same root rule as inserting folders; every failed precondition returns before the file
  // dialog opens.
  if (!selected || selected->Level() == 0 || !list || !Lib()) return;
  const std::optional<std::string> file = ChooseDocFile();
  if (!file) return;
  TCodeOb* added = InsertDocument(*Lib(), *list, selected->Index(), *file);
  if (!added) return;
  // The inserted document shows the plain page when selected, until its node is made anew.
  if (TMyTreeNode* node = ShowRecord(added)) node->SetSelectedIndex(kImgPlainPage);
}

// ---- blank documents ----

void TTxtFrm::NewBlankDocument(TDocType kind) {
  TMyTreeNode* selected = SelectedNode();
  if (!selected || !Lib()) return;
  // The prompt names Excel for DtXls and Word for any other kind.
  const std::string name = GetPrompts().InputBox(
      kTitleMorv, kind == DtXls ? "请输入要新增的Excel文档名称" : "请输入要新增的Word文档名称", "");
  const std::optional<Place> place = PlaceOntoNode(selected, OntoDocument::LastInItsFolder);
  if (!place) return;
  // BlankTemplate reads the settings file at each call, so a changed document format applies from
  // the next new document on.
  if (TCodeOb* added = AddBlankDocument(*Lib(), place->folder, kind, name, BlankTemplate(kind))) ShowRecord(added);
}

void TTxtFrm::InsertBlankDocument(TDocType kind) {
  TMyTreeNode* selected = SelectedNode();
  tvrlist* list = ParentList(selected);
  if (!selected || selected->Level() == 0 || !list || !Lib()) return;
  const std::string name = GetPrompts().InputBox(
      kTitleMorv, kind == DtXls ? "请输入要插入的Excel文档名称" : "请输入要插入的Word文档名称", "");
  // The :: prefix calls the library core's free function of the same name, not this member.
  if (TCodeOb* added = ::InsertBlankDocument(*Lib(), *list, selected->Index(), kind, name, BlankTemplate(kind)))
    ShowRecord(added);
}

// Four menu entries share the two paths above, differing only in the document kind.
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
  if (!record || !Lib()) return;
  // The node's current name is offered as the starting text.
  const std::string newName = GetPrompts().InputBox("更名", "新名称", selected->Text());
  // The node follows the new name (and the new id of a record that shared its file);
  // the location line names the renamed file.
  if (RenameNode(*Lib(), *record, newName)) MTVChange(selected);
}

// ---- open ----

void TTxtFrm::N_ModiDocClick() {
  TMyTreeNode* selected = SelectedNode();
  if (!selected) return;
  // A node id of zero or below is taken as not a document.
  if (selected->Id <= 0) {
    ShowMessage("请您选择所要编辑的文档！", kTitleMorv);
    return;
  }
  LaunchDocument();
}

// Checks the selection itself rather than trusting the caller; true only when the desktop started
// a program for the file.
bool TTxtFrm::LaunchDocument() {
  TMyTreeNode* selected = SelectedNode();
  if (!selected || selected->Id <= 0) {
    ShowMessage("不是Office文档节点，Office打不开", kTitleMorv, MsgIcon::Information);
    return false;
  }
  // A document whose file is gone is removed through CheckDocFile, after a message.
  if (!CheckDocFile(selected)) return false;
  const TCodeOb* record = NodeRecord(selected);
  if (!record || !Lib()) return false;
  // What the program will write over is kept first.
  CaptureBeforeOpen(*Lib(), *record);
  return OpenInItsProgram(Lib()->DocFile(*record), DocExtension(*record));
}

// The MIME type is read from the file so the desktop can pick its program; on failure the hint is
// built from both the extension and that type.
bool OpenInItsProgram(const std::string& file, const std::string& ext) {
  const std::string mimeType = DocumentMimeType(file);
  if (GetPrompts().OpenDocument(file, mimeType)) return true;
  ShowMessage("Office调用失败！\n" + NoProgramForDocumentHint(ext, mimeType, IsOfficeExtension(ext)), "错误",
              MsgIcon::Warning);
  return false;
}

bool TTxtFrm::CheckDocFile(TMyTreeNode* node) {
  const TCodeOb* record = NodeRecord(node);
  // Folders and nodes without a record always pass; only a document whose file the library lacks
  // fails.
  if (!record || !record->IsDocument()) return true;
  if (Lib() && Lib()->HasDocFile(*record)) return true;
  ShowMessage("文档文件不存在，或已经损坏！", kTitleMorv, MsgIcon::Error);
  // The removal still goes through DeleteNode, so the user is asked before anything leaves the
  // tree.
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
  // The question names what goes, so that a slip of the selection cannot pass unseen.
  const TCodeOb* record = NodeRecord(node);
  // A folder's text counts what DocumentsBelow returns for its child list.
  std::string what = "「" + node->Text() + "」";
  if (record && record->IsDocument())
    what = "文档" + what;
  else if (record)
    what = "文件夹" + what + "及其中的 " + std::to_string(DocumentsBelow(record->ChildList.get()).size()) + " 个文档";
  // No is the default button, so Enter alone never deletes.
  if (ShowMessage("此操作将把节点及相关联文档移到回收站，可从回收站还原，请确认是否删除?\n将删除：" + what, kTitleMorv,
                  MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No) != MsgAnswer::Yes)
    return;
  tvrlist* list = ParentList(node);
  if (!list || !Lib()) return;
  ::DeleteNode(*Lib(), *list, node->Index());
}

// ---- moves ----

void TTxtFrm::MoveSelected(int step) {
  TMyTreeNode* selected = SelectedNode();
  if (!selected || selected->Level() == 0) return;
  tvrlist* list = ParentList(selected);
  if (list && Lib()) MoveNode(*Lib(), *list, selected->Index(), step);
}

void TTxtFrm::N_MoveUpClick() { MoveSelected(-1); }
void TTxtFrm::N_MoveDownClick() { MoveSelected(1); }
