#include "workspace/batchimport.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <vector>

#include "platform/fsops.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "shell/appstate.h"
#include "shell/modal.h"
#include "workspace/docfiles.h"
#include "workspace/nodecommands.h"
#include "workspace/workspacewindow.h"

namespace {

// The mask "*.doc;*.xls", letter case ignored as the platform's file lists do.
bool PassesMask(const std::string& fileName) {
  if (fileName.size() < 4) return false;
  const std::string ext = AsciiUpper(fileName.substr(fileName.size() - 4));
  return ext == ".DOC" || ext == ".XLS";
}

}  // namespace

DocFromFile DocFromFileName(const std::string& fileName) {
  DocFromFile doc;
  doc.name = Utf8DropLast(fileName, 4);
  const size_t dot = fileName.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : AsciiUpper(fileName.substr(dot));
  if (ext.find("DOC") != std::string::npos)
    doc.kind = DtDoc;
  else if (ext.find("XLS") != std::string::npos)
    doc.kind = DtXls;
  return doc;
}

TBatchFrm::TBatchFrm(TTxtFrm* workspace) : QDialog(workspace), workspace_(workspace) {
  setObjectName("TBatchFrm");
  setWindowTitle("批量导入文档");

  dlb = new FolderChooser("批量导入文档", this);
  dlb->setObjectName("dlb");
  flb = new QListWidget(this);
  flb->setObjectName("flb");
  flb->setAccessibleName("批量导入文档");
  flb->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lblSay = NewMultiSelectHint(this);

  const SelectionButtons buttons = NewSelectionButtons(this, flb);
  rg = buttons.rg;
  rbAll = buttons.rbAll;
  rbAllNo = buttons.rbAllNo;
  rbFan = buttons.rbFan;

  const DialogButtons commands = NewDialogButtons(this, "增加", [this] { bbtnBatchClick(); });
  bbtnBatch = commands.bbtnBatch;
  BitBtn1 = commands.BitBtn1;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(dlb);
  layout->addWidget(flb, 1);
  layout->addWidget(lblSay);
  layout->addWidget(rg);
  layout->addLayout(commands.row);
  resize(420, 460);

  dlb->OnChange = [this] { FillFiles(); };
  // A double click has selected its file by then: it imports the selection.
  connect(flb, &QListWidget::itemDoubleClicked, bbtnBatch, &QPushButton::click);
  FormCreate();
}

void TBatchFrm::FormCreate() { dlb->SetFolder(App().AppDir + kExportFolder + "/"); }

void TBatchFrm::FillFiles() {
  flb->clear();
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dlb->Folder(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (PassesMask(name) && FileExists(it->path().string())) names.push_back(name);
  }
  // By name with letter case ignored, as the platform's file lists show them.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string ua = AsciiUpper(a), ub = AsciiUpper(b);
    return ua != ub ? ua < ub : a < b;
  });
  for (const std::string& name : names) flb->addItem(QString::fromStdString(name));
}

void TBatchFrm::bbtnBatchClick() {
  TMyTreeNode* selected = workspace_->SelectedNode();
  if (!selected || !App().CurCodeList || !App().CurGcOb) return;
  tvrlist& root = *App().CurCodeList;
  if (GetMaxId(root) == 0) IncMaxId(root);
  TMyTreeNode* folder = TTxtFrm::FolderForAdding(selected);
  tvrlist* list = workspace_->FolderChildList(folder);
  if (!list) return;
  const std::string libFolder = LibraryFolder(App().CurGcOb->Mc);
  try {
    for (int row = 0; row < flb->count(); ++row) {
      if (!flb->item(row)->isSelected()) continue;
      const std::string fileName = flb->item(row)->text().toStdString();
      const DocFromFile doc = DocFromFileName(fileName);
      const int32_t id = GetMaxId(root);
      const std::string stored = DocFileName(libFolder, doc.name, id, doc.kind);
      if (stored.empty() || !CopyFileReplace(JoinPath(dlb->Folder(), fileName), stored)) {
        ShowCopyFailed();
        return;
      }
      auto record = NewDocRecord(doc.name, doc.kind, id);
      TCodeOb& added = *record;
      list->AddOb(std::move(record));
      workspace_->AddRecordNode(workspace_->MTV, folder, added)->SetSelected(true);
      IncMaxId(root);
    }
  } catch (const std::exception&) {
    ShowCopyFailed();
  }
}

void TTxtFrm::N_BatchImpClick() {
  TBatchFrm frm(this);
  ExecDialog(frm, "TBatchFrm");
}
