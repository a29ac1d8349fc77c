/*
 * Exports documents of the open library in two ways: one document through a save-file prompt, or a
 * chosen set of a folder's or the whole library's documents through TExpAllFrm. RunExportDialog
 * builds the dialog, fills its list from a tvrlist and runs it modally. The dialog keeps records_
 * aligned row by row with lbObMc, so a selected row maps back to its record at export time. It
 * starts on the export folder from Folders() and exports into whatever folder dlb holds when
 * bbtnBatch is pressed.
 */
#include "workspace/export.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/docfiles.h"
#include "library/exportdocs.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "shell/appstate.h"
#include "shell/modal.h"
#include "workspace/docfilters.h"
#include "workspace/workspacewindow.h"

namespace {

// The dialog lives on the stack only for its modal run, and caption replaces the title the
// constructor sets.
void RunExportDialog(Library* lib, QWidget* parent, const char* caption, const tvrlist* list) {
  TExpAllFrm frm(lib, parent);
  frm.setWindowTitle(caption);
  // The list is filled before ExecDialog, so it is complete when the dialog first shows.
  frm.FillList(list);
  ExecDialog(frm, "TExpAllFrm");
}

}  // namespace

TExpAllFrm::TExpAllFrm(Library* lib, QWidget* parent) : QDialog(parent), lib_(lib) {
  setObjectName("TExpAllFrm");
  setWindowTitle("导出所有文档");

  lblSay = NewMultiSelectHint(this);
  lbObMc = new QListWidget(this);
  lbObMc->setObjectName("lbObMc");
  lbObMc->setAccessibleName("导出文档");
  lbObMc->setSelectionMode(QAbstractItemView::ExtendedSelection);

  GroupBox1 = new QGroupBox("导出位置", this);
  GroupBox1->setObjectName("GroupBox1");
  dlb = new FolderChooser("导出位置", GroupBox1);
  dlb->setObjectName("dlb");
  auto* place = new QVBoxLayout(GroupBox1);
  place->addWidget(dlb);

  const SelectionButtons buttons = NewSelectionButtons(this, lbObMc);
  rg = buttons.rg;
  rbAll = buttons.rbAll;
  rbAllNo = buttons.rbAllNo;
  rbFan = buttons.rbFan;

  // The action always answers true, so the dialog closes with OK after the export call whatever
  // ExportDocuments did.
  const DialogButtons commands = NewDialogButtons(this, "导出", [this] {
    bbtnBatchClick();
    return true;
  });
  bbtnBatch = commands.bbtnBatch;
  BitBtn1 = commands.BitBtn1;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblSay);
  layout->addWidget(lbObMc, 1);
  layout->addWidget(GroupBox1);
  layout->addWidget(rg);
  layout->addLayout(commands.row);
  resize(420, 460);

  // Runs last because it needs dlb to exist; the export folder becomes dlb's starting folder.
  FormCreate();
}

void TExpAllFrm::FormCreate() { dlb->SetFolder(Folders().ExportDir()); }

void TExpAllFrm::FillList(const tvrlist* list) {
  // Each added item gets one records_ entry in the same order, which is what lets ItemRecord index
  // by row; a second call appends to both.
  for (const TCodeOb* record : DocumentsBelow(list)) {
    lbObMc->addItem(QString::fromStdString(ExportName(*record)));
    records_.push_back(record);
  }
}

void TExpAllFrm::bbtnBatchClick() {
  if (!lib_) return;
  std::vector<const TCodeOb*> chosen;
  // Rows are read top to bottom, so chosen keeps the list's order however the items were selected.
  for (int row = 0; row < lbObMc->count(); ++row)
    if (lbObMc->item(row)->isSelected()) chosen.push_back(ItemRecord(row));
  ExportDocuments(*lib_, chosen, dlb->Folder());
}

// ---- the workspace commands ----

void TTxtFrm::N_ExpNowDocClick() {
  TMyTreeNode* node = SelectedNode();
  if (!node) {
    ShowMessage("请选择您所要导出的文档！", kTitleMorv);
    return;
  }
  // A node without a record is refused just like a folder.
  const TCodeOb* record = NodeRecord(node);
  if (!record || !record->IsDocument()) {
    ShowMessage("呵呵！这不是文档，请选择您要导出的文档！", kTitleMorv);
    return;
  }
  const std::string ext = DocExtension(*record);
  FileDialogRequest request;
  request.title = "导出文档";
  request.directory = Folders().ExportDir();
  request.filter = SaveFilterFor(ext);
  request.fileName = node->Text() + ext;
  request.confirmOverwrite = true;
  std::optional<std::string> target = GetPrompts().SaveFile(request);
  // A cancelled prompt ends here. With ext ".doc", a typed "report" becomes "report.doc", while
  // "REPORT.DOC" or "report.doc.bak" stays as typed, because the check ignores case and looks
  // anywhere in the name.
  if (!target) return;
  // A name typed without the extension gets it; one holding it anywhere is kept.
  if (AsciiUpper(*target).find(AsciiUpper(ext)) == std::string::npos) *target += ext;
  std::string why;
  // With no library open the error is shown too, with why still empty.
  if (!Lib() || !ExportDocument(*Lib(), *record, *target, &why))
    ShowMessage("导出文档失败！\n" + *target + "\n" + why, kTitleMorv, MsgIcon::Error);
}

void TTxtFrm::N_ExpFolderClick() {
  TMyTreeNode* node = SelectedNode();
  if (!node) return;
  const TCodeOb* record = NodeRecord(node);
  // Only a document is refused; a node without a record goes on and lists what lies below it.
  if (record && record->IsDocument()) {
    ShowMessage("对不起！您选择的是文档，请您重新选择所要导出的文件夹！", kTitleMorv);
    return;
  }
  // With no library open the dialog still opens, but lib_ is null and pressing 导出 exports nothing
  // before it closes.
  RunExportDialog(Lib(), this, "导出当前文件夹下文档", node->ChildList());
}

void TTxtFrm::N_ExpAllClick() {
  if (!Lib()) return;
  // The library's top-level record list, so every document below the root is offered.
  RunExportDialog(Lib(), this, "导出当前所有文档", &Lib()->Records());
}
