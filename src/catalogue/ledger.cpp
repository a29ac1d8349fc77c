/*
 * Builds the catalogue ledger dialog: the library list with its search line and move buttons on
 * the left, and a command bar on the right whose buttons come from kCommands and call TGcTzFrm
 * handlers through member pointers. Each handler acts on the grid's selected row, where row r
 * holds catalogue entry r - 1, changes App().GcList or the open library, and refreshes the grid.
 * Opening a library ends the dialog with kModalOk, while leaving or quitting ends it with
 * kModalCancel. When App().ReadOnly is set, the commands that change files are disabled, and the
 * list's keys ignore them.
 */
#include "catalogue/ledger.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "catalogue/ledgersearch.h"
#include "catalogue/newlibrary.h"
#include "library/librarybin.h"
#include "platform/prompts.h"
#include "shell/appexit.h"
#include "shell/appstate.h"
#include "shell/binwindow.h"
#include "shell/cataloguegrid.h"
#include "shell/enterclicks.h"
#include "shell/inputform.h"
#include "shell/modal.h"
#include "shell/pictures.h"

namespace {

// One command bar item. Its name becomes the button's object name, which the read-only step in the
// constructor uses to find the button. The table's order, not the number in the name, sets the
// bar's order, so import (Items4) shows above export (Items3).
struct Command {
  const char* name;  // the item, named after its handler
  const char* text;
  Picture picture;
  void (TGcTzFrm::*handler)();
};

// Top to bottom as the command bar shows them.
const Command kCommands[] = {
    {"fcOutlookBar1OutlookList1Items0", "打开信息库", Picture::OpenLibrary,
     &TGcTzFrm::fcOutlookBar1OutlookList1Items0Click},
    {"fcOutlookBar1OutlookList1Items1", "新建信息库", Picture::NewLibrary,
     &TGcTzFrm::fcOutlookBar1OutlookList1Items1Click},
    {"fcOutlookBar1OutlookList1Items2", "删除信息库", Picture::DeleteLibrary,
     &TGcTzFrm::fcOutlookBar1OutlookList1Items2Click},
    {"fcOutlookBar1OutlookList1Items4", "导入信息库", Picture::ImportLibrary,
     &TGcTzFrm::fcOutlookBar1OutlookList1Items4Click},
    {"fcOutlookBar1OutlookList1Items3", "导出信息库", Picture::ExportLibrary,
     &TGcTzFrm::fcOutlookBar1OutlookList1Items3Click},
    {"fcOutlookBar1OutlookList1Items5", "更名信息库", Picture::RenameLibrary,
     &TGcTzFrm::fcOutlookBar1OutlookList1Items5Click},
    {"LibraryBinItem", "信息库回收站", Picture::RecycleBin, &TGcTzFrm::LibraryBinClick},
    {"fcOutlookBar1OutlookList1Items6", "退出管理", Picture::LeaveLedger,
     &TGcTzFrm::fcOutlookBar1OutlookList1Items6Click},
    {"fcOutlookBar1OutlookList1Items7", "退出系统", Picture::Exit, &TGcTzFrm::fcOutlookBar1OutlookList1Items7Click},
};

// Given in the text|pattern form that FileDialogRequest's filter carries; import and export both
// use it.
const char* const kLibraryFilter = "信息库文件(*.xxk)|*.xxk";

// A small icon-only button for moving the selected library. The hint serves as tooltip, status tip
// and accessible name. StrongFocus lets Tab reach it, and ClickOnEnter is applied as for the
// command items.
QToolButton* MoveButton(QWidget* parent, const char* name, const char* hint, Picture picture) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setAutoRaise(true);
  button->setIcon(PictureIcon(picture));
  button->setIconSize(QSize(16, 16));
  button->setToolTip(hint);
  button->setStatusTip(hint);
  button->setAccessibleName(hint);
  button->setFocusPolicy(Qt::StrongFocus);
  ClickOnEnter(button);
  return button;
}

}  // namespace

TGcTzFrm::TGcTzFrm(QWidget* parent) : QDialog(parent) {
  setObjectName("GcTzFrm");
  setWindowTitle("信息库台帐");

  // Made first, so that Tab comes to its line before the list.
  LedgerSearch = new TLedgerSearch(this);
  LedgerSearch->setObjectName("LedgerSearch");
  sgFileList = new CatalogueGrid({"信息库名称", "建立时间", true, {30, 257, 131}}, this);
  sgFileList->setObjectName("sgFileList");
  // A chosen row opens its library exactly as the open command does.
  connect(sgFileList, &CatalogueGrid::RowChosen, this, [this] { sgFileListDblClickCell(); });
  // The list's own keys for the commands on the selected library, through the same
  // questions as the command bar.
  for (const auto& [key, handler] : {std::pair{Qt::Key_F2, &TGcTzFrm::fcOutlookBar1OutlookList1Items5Click},
                                     std::pair{Qt::Key_Delete, &TGcTzFrm::fcOutlookBar1OutlookList1Items2Click}}) {
    // WidgetShortcut limits F2 and Delete to times when the list itself has focus. ReadOnly is
    // tested at each press because these keys call the handlers directly and are not stopped by
    // the disabled buttons.
    auto* shortcut = new QShortcut(QKeySequence(key), sgFileList, nullptr, nullptr, Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, handler] {
      if (!App().ReadOnly) (this->*handler)();
    });
  }

  // Both buttons act on the selected row and keep that library selected at its new place.
  sbUp = MoveButton(this, "sbUp", "信息库上移", Picture::MoveUp);
  sbDown = MoveButton(this, "sbDown", "信息库下移", Picture::MoveDown);
  connect(sbUp, &QToolButton::clicked, this, [this] { sbUpClick(); });
  connect(sbDown, &QToolButton::clicked, this, [this] { sbDownClick(); });
  auto* moveBar = new QHBoxLayout;
  moveBar->addWidget(sbUp);
  moveBar->addWidget(sbDown);
  moveBar->addStretch();

  auto* left = new QVBoxLayout;
  left->addWidget(LedgerSearch);
  left->addWidget(sgFileList, 1);
  left->addLayout(moveBar);
  // The results take the list's place while the line holds text.
  connect(LedgerSearch, &TLedgerSearch::ResultsShown, this, [this, left](bool shown) {
    // The stretch passes to the search widget while results show, so they fill the space the
    // hidden list gave up.
    sgFileList->setVisible(!shown);
    left->setStretchFactor(LedgerSearch, shown ? 1 : 0);
  });
  connect(LedgerSearch, &TLedgerSearch::Chosen, this, &TGcTzFrm::OpenFound);
  // Unlike the list's keys, this shortcut works anywhere in the ledger.
  auto* searchKey = new QShortcut(QKeySequence("Ctrl+Shift+F"), this);
  connect(searchKey, &QShortcut::activated, LedgerSearch, &TLedgerSearch::Focus);

  BuildCommandBar();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addWidget(fcOutlookBar1);
  resize(600, 470);
  // Another program holds the application folder: what would change the catalogue or
  // the libraries' files is not offered.
  if (App().ReadOnly) {
    // The buttons are looked up by object name, so these strings must match the names in
    // kCommands. Open, export, leaving and quitting stay enabled.
    for (const char* item : {"fcOutlookBar1OutlookList1Items1", "fcOutlookBar1OutlookList1Items2",
                             "fcOutlookBar1OutlookList1Items4", "fcOutlookBar1OutlookList1Items5", "LibraryBinItem"})
      findChild<QToolButton*>(item)->setEnabled(false);
    sbUp->setEnabled(false);
    sbDown->setEnabled(false);
  }
}

void TGcTzFrm::BuildCommandBar() {
  fcOutlookBar1 = new QFrame(this);
  fcOutlookBar1->setObjectName("fcOutlookBar1");
  fcOutlookBar1->setFrameShape(QFrame::StyledPanel);
  // The width is fixed, so the bar does not widen with the window; the left side takes the
  // stretch.
  fcOutlookBar1->setFixedWidth(112);
  auto* group = new QLabel("信息库操作", fcOutlookBar1);
  group->setAlignment(Qt::AlignCenter);
  group->setFrameShape(QFrame::Panel);
  group->setFrameShadow(QFrame::Raised);
  group->setMinimumHeight(24);
  fcOutlookBar1OutlookList1 = new QWidget(fcOutlookBar1);
  fcOutlookBar1OutlookList1->setObjectName("fcOutlookBar1OutlookList1");
  fcOutlookBar1OutlookList1->setAutoFillBackground(true);
  // The dark background goes with the white item text set below. On hover the text switches back
  // to the palette's button-text colour.
  fcOutlookBar1OutlookList1->setBackgroundRole(QPalette::Dark);
  auto* items = new QVBoxLayout(fcOutlookBar1OutlookList1);
  items->setSpacing(2);
  for (const Command& command : kCommands) {
    auto* item = new QToolButton(fcOutlookBar1OutlookList1);
    item->setObjectName(command.name);
    item->setText(command.text);
    item->setAccessibleName(command.text);
    item->setIcon(PictureIcon(command.picture));
    item->setIconSize(QSize(32, 32));
    item->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    item->setAutoRaise(true);
    item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The focus shows as a frame, so that Tab can be followed through the bar.
    item->setStyleSheet(
        "QToolButton { color: white; } QToolButton:hover { color: palette(button-text); } "
        "QToolButton:focus { border: 1px solid white; border-radius: 3px; }");
    item->setFocusPolicy(Qt::StrongFocus);
    ClickOnEnter(item);
    // The member pointer is copied out of the table so that the lambda holds it by value.
    const auto handler = command.handler;
    connect(item, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    items->addWidget(item);
  }
  items->addStretch();
  auto* bar = new QVBoxLayout(fcOutlookBar1);
  bar->setContentsMargins(1, 1, 1, 1);
  bar->setSpacing(0);
  bar->addWidget(group);
  bar->addWidget(fcOutlookBar1OutlookList1, 1);
}

// The grid is rebuilt each time the dialog shows, so it reflects changes made to the catalogue
// while the dialog was hidden.
void TGcTzFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  RefreshList();
}

void TGcTzFrm::RefreshList() { sgFileList->RefreshList(); }

// The qualifier calls the free CheckLibFile on the grid, not this member, which would recurse.
bool TGcTzFrm::CheckLibFile() { return ::CheckLibFile(*sgFileList); }

// Open: the library that was open is saved (when flagged) and closed, then the
// chosen one is read. A failed save keeps the open library as it was.
void TGcTzFrm::fcOutlookBar1OutlookList1Items0Click() {
  AppState& app = App();
  // ActivateMode is reset before any check, so even a refused open leaves it at Nothing.
  app.ActivateMode = Activation::Nothing;
  if (App().GcList->Count() == 0) {
    ShowMessage(kEmptyCatalogueHint, kTitleMorv, MsgIcon::Information);
    return;
  }
  if (!CheckLibFile()) return;
  // The name is taken now: the entry belongs to the catalogue, not to the library.
  const std::string name = sgFileList->SelectedName();
  if (app.CurLib && app.SaveOnClose && !SaveLibraryFile(*app.CurLib)) return;
  // The library is closed before the new one is read, so if the read fails or is refused, no
  // library stays open.
  app.ReplaceOpenLibrary(nullptr);

  std::unique_ptr<Library> lib;
  if (!LoadListedLibrary(name, lib, true) || !lib) return;
  // A library read without an AttOb gets a new empty one before it is installed.
  if (!lib->Records().GetAttOb()) lib->Records().AttOb = std::make_unique<TAttOb>();
  app.ReplaceOpenLibrary(std::move(lib));
  done(kModalOk);
}

void TGcTzFrm::fcOutlookBar1OutlookList1Items1Click() {
  TNewGcFrm dialog(this);
  ExecDialog(dialog, "TNewGcFrm");
  // The list is refreshed whether or not a library was made.
  RefreshList();
}

void TGcTzFrm::fcOutlookBar1OutlookList1Items2Click() {
  const TGcOb* entry = sgFileList->SelectedEntry();
  if (!entry) return;
  const std::string name = entry->Mc;
  if (IsOpenLibrary(name)) {
    ShowMessage("要删除的信息库正在运行!不能删除！要删除的话，请先关闭该信息库！", "Talvik提示", MsgIcon::Error);
    return;
  }
  // No is the default answer, so pressing Enter on the question keeps the library.
  if (ShowMessage(
          "此操作将把信息库移到信息库回收站，可在台帐的“信息库回收站”中还原，请确认是否删除?\n将删除：信息库「" + name +
              "」",
          kTitleMorv, MsgIcon::Warning, MsgButtons::YesNo, MsgAnswer::No) != MsgAnswer::Yes)
    return;
  // Grid rows start at 1, so row r is catalogue index r - 1. The grid is refreshed only when
  // Delete reports success.
  if (App().GcList->Delete(sgFileList->Row() - 1)) RefreshList();
}

void TGcTzFrm::fcOutlookBar1OutlookList1Items5Click() {
  if (IsOpenLibrary(sgFileList->SelectedName())) {
    ShowMessage("要更名的信息库正在运行!不能更名！要更名的话，请先关闭该信息库！", kTitleMorv, MsgIcon::Error);
    return;
  }
  const TGcOb* entry = sgFileList->SelectedEntry();
  if (!entry) return;

  // The input starts with the current name. Rename receives the text as typed, and the list is
  // refreshed only when Rename succeeds.
  TInputFrm input(this);
  input.setWindowTitle("更名信息库");
  input.lbl->setText("请输入新信息库名称：");
  input.edtName->setText(QString::fromStdString(entry->Mc));
  if (ExecDialog(input, "TInputFrm") != kModalOk) return;
  if (App().GcList->Rename(sgFileList->Row() - 1, input.edtName->text().toStdString())) RefreshList();
}

void TGcTzFrm::fcOutlookBar1OutlookList1Items3Click() {
  const TGcOb* entry = sgFileList->SelectedEntry();
  const int index = sgFileList->Row() - 1;
  // CanExport is asked before the save dialog appears. For an entry named Notes, the dialog then
  // suggests Notes.xxk in the backup folder.
  if (!entry || !App().GcList->CanExport(index)) return;
  FileDialogRequest request;
  request.title = "导出信息库文件";
  request.directory = Folders().BackupDir();
  request.filter = kLibraryFilter;
  request.fileName = entry->Mc + ".xxk";
  if (std::optional<std::string> chosen = GetPrompts().SaveFile(request)) App().GcList->Export(index, *chosen);
}

void TGcTzFrm::fcOutlookBar1OutlookList1Items4Click() {
  FileDialogRequest request;
  request.title = "导入信息库文件";
  request.directory = Folders().BackupDir();
  request.filter = kLibraryFilter;
  // The list is refreshed even when the dialog was cancelled.
  if (std::optional<std::string> chosen = GetPrompts().OpenFile(request)) App().GcList->Import(*chosen);
  RefreshList();
}

// Leaves the ledger without opening anything.
void TGcTzFrm::fcOutlookBar1OutlookList1Items6Click() { done(kModalCancel); }

// Quit: the catalogue is written and the program ends. The workspace is removed
// without its close handling, so the open library's unsaved changes are dropped.
void TGcTzFrm::fcOutlookBar1OutlookList1Items7Click() {
  // If the user declines to drop unsaved changes, the quit ends here, before anything is written.
  if (!MayDropUnsavedChanges()) return;
  // The catalogue is written before the workspace and the application state are released. done
  // then closes the dialog itself.
  SaveCatalogue();
  App().DropWorkspace();
  App().ReleaseAll();
  EndApplication();
  done(kModalCancel);
}

void TGcTzFrm::sgFileListDblClickCell() { fcOutlookBar1OutlookList1Items0Click(); }

void TGcTzFrm::OpenFound(const std::string& library, const FoundNode& found) {
  const Catalogue& catalogue = *App().GcList;
  int index = 0;
  while (index < catalogue.Count() && !(catalogue.Entry(index) && catalogue.Entry(index)->Mc == library)) ++index;
  if (index == catalogue.Count()) return;
  // The row is index + 1 because grid rows start at 1, and the open command reads its library from
  // the grid's selection.
  sgFileList->SelectRow(index + 1);
  // SelectAtOpen is set before opening, so the node is already waiting when the library is
  // installed.
  App().SelectAtOpen = found;
  fcOutlookBar1OutlookList1Items0Click();
  // Not opened (refused, or its password not given): nothing waits to be selected.
  if (result() != kModalOk) App().SelectAtOpen.reset();
}

void TGcTzFrm::sbUpClick() {
  // For example, with row 3 selected, MoveUp(2) moves entry 2 to index 1 and row 2 is selected, so
  // the selection follows the library. Nothing is refreshed unless MoveUp reports the move.
  const int r = sgFileList->Row();
  if (!App().GcList || !App().GcList->MoveUp(r - 1)) return;
  RefreshList();
  sgFileList->SelectRow(r - 1);
}

void TGcTzFrm::sbDownClick() {
  // This mirrors the move up: with row 3 selected, a successful MoveDown(2) selects row 4.
  const int r = sgFileList->Row();
  if (!App().GcList || !App().GcList->MoveDown(r - 1)) return;
  RefreshList();
  sgFileList->SelectRow(r + 1);
}

namespace {

// The ledger's bin of deleted libraries: a restored library takes its entry back.
class LedgerBinActions : public BinActions {
 public:
  // Each library in the bin becomes one row, shown with the ledger picture and with kDataFolder as
  // its place.
  std::vector<BinRow> Rows() override {
    std::vector<BinRow> rows;
    for (const LibraryBinItem& item : ListLibraryBin(Folders()))
      rows.push_back({item.id, item.name, kDataFolder, item.deleted, item.documents, PictureIcon(Picture::Ledger)});
    return rows;
  }
  // A restore that yields no index leaves restored_ as it was. Otherwise restored_ takes the name
  // of the restored entry, so the ledger can select it.
  void Restore(const std::string& id) override {
    const int index = App().GcList->RestoreFromBin(id);
    if (index >= 0) restored_ = App().GcList->Entry(index)->Mc;
  }
  void Purge(const std::string& id) override {
    // Purge and Empty report a failure with the bin folder's path.
    if (!PurgeLibrary(Folders(), id)) TellNotRemoved();
  }
  void Empty() override {
    if (!EmptyLibraryBin(Folders())) TellNotRemoved();
  }

  // The library restored last, empty when none was.
  const std::string& Restored() const { return restored_; }

 private:
  static void TellNotRemoved() {
    ShowMessage("信息库回收站中有文件无法删除：\n" + Folders().LibraryBinDir(), kTitleMorv, MsgIcon::Error);
  }

  // The name of the last library restored. The ledger reads it after the bin window closes.
  std::string restored_;
};

}  // namespace

void TGcTzFrm::LibraryBinClick() {
  LedgerBinActions actions;
  TRecycleBinFrm window("信息库回收站", actions, this);
  ExecDialog(window, "TRecycleBinFrm");
  // The list is refreshed after the window closes, since restores change the catalogue. The
  // restored library, if any, is then selected by name.
  RefreshList();
  if (!actions.Restored().empty()) sgFileList->SelectName(actions.Restored());
}
