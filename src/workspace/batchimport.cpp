/*
 * Runs the batch-import dialog and the workspace command behind it. The dialog lists the files of
 * the chosen folder that pass the selected import filter. The list is refilled whenever the folder
 * or the filter changes. The confirm button hands the folder and the selected names to the
 * ImportChosen callback. N_BatchImpClick supplies a callback that imports at a place taken from
 * the tree's selected node, then shows the last record added.
 */
#include "workspace/batchimport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "library/nodeops.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "shell/appstate.h"
#include "shell/modal.h"
#include "workspace/docfilters.h"
#include "workspace/workspacewindow.h"

TBatchFrm::TBatchFrm(QWidget* parent, ImportChosen import) : QDialog(parent), import_(std::move(import)) {
  setObjectName("TBatchFrm");
  setWindowTitle("批量导入文档");

  dlb = new FolderChooser("批量导入文档", this);
  dlb->setObjectName("dlb");
  fcbFilter = new QComboBox(this);
  fcbFilter->setObjectName("fcbFilter");
  fcbFilter->setAccessibleName("文件类型");
  for (const DocFilter& filter : ImportFilters()) fcbFilter->addItem(QString::fromStdString(filter.caption));
  // The last filter is restored before the change handler is connected, so this neither stores the
  // choice again nor refills the list.
  fcbFilter->setCurrentIndex(LastImportFilter());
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

  const DialogButtons commands = NewDialogButtons(this, "增加", [this] { return bbtnBatchClick(); });
  bbtnBatch = commands.bbtnBatch;
  BitBtn1 = commands.BitBtn1;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(dlb);
  layout->addWidget(fcbFilter);
  layout->addWidget(flb, 1);
  layout->addWidget(lblSay);
  layout->addWidget(rg);
  layout->addLayout(commands.row);
  resize(420, 460);

  // The handlers are attached before FormCreate sets the starting folder.
  dlb->OnChange = [this] { FillFiles(); };
  connect(fcbFilter, &QComboBox::currentIndexChanged, this, [this](int index) {
    RememberImportFilter(index);
    FillFiles();
  });
  // A double click has selected its file by then: it imports the selection.
  connect(flb, &QListWidget::itemDoubleClicked, bbtnBatch, &QPushButton::click);
  FormCreate();
}

void TBatchFrm::FormCreate() { dlb->SetFolder(Folders().ExportDir()); }

void TBatchFrm::FillFiles() {
  flb->clear();
  std::vector<std::string> names;
  // currentIndex is -1 when nothing is chosen; clamping it makes the first filter apply.
  const DocFilter& filter = ImportFilters()[std::max(fcbFilter->currentIndex(), 0)];
  std::error_code ec;
  // increment(ec) ends the loop on any error, so a folder that cannot be read gives an empty or
  // partial list.
  for (std::filesystem::directory_iterator it(dlb->Folder(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (PassesFilter(filter, name) && FileExists(it->path().string())) names.push_back(name);
  }
  // By name with letter case ignored, as the platform's file lists show them.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // Case is ignored first, and exact text breaks ties so the order stays stable. "b.txt",
    // "B.txt", "a.txt" sort as "a.txt", "B.txt", "b.txt", because 'B' comes before 'b'.
    const std::string ua = AsciiUpper(a), ub = AsciiUpper(b);
    return ua != ub ? ua < ub : a < b;
  });
  for (const std::string& name : names) flb->addItem(QString::fromStdString(name));
}

bool TBatchFrm::bbtnBatchClick() {
  std::vector<std::string> chosen;
  // Names are gathered in list order, not in the order they were clicked.
  for (int row = 0; row < flb->count(); ++row)
    if (flb->item(row)->isSelected()) chosen.push_back(flb->item(row)->text().toStdString());
  if (chosen.empty()) {
    ShowMessage("没有选中要导入的文档，请先在列表中选择。", kTitleMorv, MsgIcon::Information);
    return false;
  }
  // Without a callback the click still returns true, but nothing is imported.
  if (import_) import_(dlb->Folder(), chosen);
  return true;
}

void TTxtFrm::N_BatchImpClick() {
  TBatchFrm frm(this, [this](const std::string& folder, const std::vector<std::string>& names) {
    ImportBatchFrom(folder, names);
  });
  ExecDialog(frm, "TBatchFrm");
}

void TTxtFrm::ImportBatchFrom(const std::string& folder, const std::vector<std::string>& names) {
  // The new documents go last in the folder of the selected node. With no usable place or no open
  // library, nothing is imported.
  const std::optional<Place> place = PlaceOntoNode(SelectedNode(), OntoDocument::LastInItsFolder);
  if (!place || !Lib()) return;
  const std::vector<TCodeOb*> added = ImportBatch(*Lib(), place->folder, folder, names);
  // The last one imported is shown.
  if (!added.empty()) ShowRecord(added.back());
}
