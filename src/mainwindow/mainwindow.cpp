/*
 * Runs the main window. The constructor stores the program's folders in the shared App() state,
 * builds menus, tool bar and status bar, and watches the library file; FormCreate then loads the
 * catalogue. Showing the window and the application becoming active both go through
 * ScheduleActivation, which runs FormActivate later from the event loop, where App().ActivateMode
 * chooses login, the ledger, raising the workspace or nothing. Commands either run here or are
 * forwarded to the open workspace, and the status bar's panels are set by number.
 */
#include "mainwindow/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>
#include <map>

#include "catalogue/ledger.h"
#include "catalogue/newlibrary.h"
#include "mainwindow/helpcommands.h"
#include "platform/prompts.h"
#include "shell/appexit.h"
#include "shell/librarysave.h"
#include "shell/logonform.h"
#include "shell/modal.h"
#include "shell/modipwdform.h"
#include "store/storefile.h"
#include "update/downfile.h"
#include "update/downloadwindow.h"
#include "update/updatecheck.h"
#include "workspace/openworkspace.h"
#include "workspace/operateset.h"

namespace {

const char* const kCaption = "Pellico VV4.2";
const char* const kCreditText = "Pellico 信息库文档管理";
const char* const kInstalledUpdateText = "这份 Pellico 由软件包安装，请用系统的软件包管理器升级。";

}  // namespace

// Delegates with appDir in the first three members of ProgramFolders and false in the fourth.
TMainFrm::TMainFrm(const std::string& appDir) : TMainFrm(ProgramFolders{appDir, appDir, appDir, false}) {}

TMainFrm::TMainFrm(const ProgramFolders& folders) {
  setObjectName("MainFrm");
  App().AppDir = folders.dataDir;
  App().ResourceDir = folders.resourceDir;
  App().Installed = folders.installed;
  MdiArea = new QMdiArea(this);
  MdiArea->setObjectName("MdiArea");
  setCentralWidget(MdiArea);
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();
  libraryWatch_ = new QFileSystemWatcher(this);
  connect(libraryWatch_, &QFileSystemWatcher::fileChanged, this,
          [this](const QString& path) { LibraryFileChanged(path.toStdString()); });
  FormCreate();
  // The main window is activated when it is first shown and whenever the user
  // comes back to the program from another one; closing one of the program's own
  // dialogs is no activation (the ledger would otherwise come back at once).
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) ScheduleActivation();
  });
}

TMainFrm::~TMainFrm() {
  if (App().MainFrm == this) App().MainFrm = nullptr;
}

void TMainFrm::FormCreate() {
  QApplication::setApplicationName("Pellico");
  AppState& app = App();
  // 'data' becomes 'data/'; a trailing slash is not doubled, and an empty AppDir stays empty.
  if (!app.AppDir.empty() && app.AppDir.back() != '/') app.AppDir += '/';
  // Login mode makes the first activation ask for the password or open the ledger.
  app.ActivateMode = Activation::Login;
  downFile_ = std::make_unique<TDownFile>();
  // The update check downloads behind a progress window with 取消; the interface goes on.
  downFile_->SetRunner(new TFrmDownload(this));
  app.MainFrm = this;
  setWindowTitle(kCaption);

  // Saves that a kill interrupted leave their temporary files behind.
  RemoveStaleTempFiles(DataDir());
  app.GcList = Catalogue::Load(Folders());
  app.GcList->SetReadOnly(app.ReadOnly);
  JoinCatalogueConflictCopies();
  app.GcList->ResetLoginAttempts();
  SetStatusText(0, kCreditText);
  if (app.ReadOnly) ShowFolderReadOnly();
}

// Another program holds the application folder: no new library, no new password.
void TMainFrm::ShowFolderReadOnly() {
  for (const char* item : {"NewN", "mmPwdSet"}) MenuItem(item)->setEnabled(false);
  ToolButton("Newtbt")->setEnabled(false);
}

void TMainFrm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  ScheduleActivation();
}

// Hints of menu items, tool buttons and the workspace's controls arrive here.
bool TMainFrm::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    // Returning true keeps QMainWindow from showing the tip itself; ShowHint puts it in panel 1,
    // and an empty tip gives the home page address.
    ShowHint(static_cast<QStatusTipEvent*>(event)->tip().toStdString());
    return true;
  }
  return QMainWindow::event(event);
}

void TMainFrm::ScheduleActivation() {
  // Requests are coalesced: a show and an activation in the same pass give one FormActivate, and
  // none is scheduled while one runs or after close.
  if (activationPending_ || activating_ || closed_) return;
  activationPending_ = true;
  // A zero timeout runs once the events now queued are handled; if a modal dialog is open by then,
  // this activation is dropped.
  QTimer::singleShot(0, this, [this] {
    activationPending_ = false;
    if (activating_ || closed_ || QApplication::activeModalWidget()) return;
    // activating_ keeps the dialogs that FormActivate opens, whose event loops may deliver further
    // activations, from starting it again inside itself.
    activating_ = true;
    FormActivate();
    activating_ = false;
  });
}

void TMainFrm::FormActivate() {
  AppState& app = App();
  if (reloadPending_) AskReloadChangedLibrary();
  switch (app.ActivateMode) {
    case Activation::ShowWorkspace:
      if (app.TxtFrm) app.TxtFrm->BringToFront();
      break;
    case Activation::Login:
      if (app.GcList->HasLogin()) {
        switch (LoginAtStart()) {
          case LoginOutcome::Passed:
            app.ActivateMode = Activation::ShowWorkspace;
            OpentbtClick();
            break;
          case LoginOutcome::EndApplication:
            // closed_ is set first, so neither ScheduleActivation nor FormClose acts while the
            // application ends.
            closed_ = true;
            EndApplication();
            break;
          case LoginOutcome::Closed:
            break;
        }
      } else {
        OpentbtClick();
      }
      break;
    case Activation::Nothing:
      break;
  }
}

void TMainFrm::closeEvent(QCloseEvent* event) {
  // The close is always accepted here; any confirmation happens in the commands that call close().
  FormClose();
  event->accept();
}

void TMainFrm::FormClose() {
  // A second close runs nothing. The workspace closes before the catalogue is saved and everything
  // released, and the download object goes last.
  if (closed_) return;
  closed_ = true;
  AppState& app = App();
  if (app.TxtFrm) app.TxtFrm->CloseWorkspace();
  SaveCatalogue();
  app.ReleaseAll();
  downFile_.reset();
}

void TMainFrm::OpentbtClick() {
  TGcTzFrm ledger(this);
  if (ExecDialog(ledger, "TGcTzFrm") != kModalOk) return;
  // The ledger has saved and released the library that was open; a workspace
  // window left over belongs to no library any more.
  App().DropWorkspace();
  OpenWorkspace();
}

void TMainFrm::NewtbtClick() {
  AppState& app = App();
  // Nothing mode means the activation after this dialog neither logs in nor opens the ledger, and
  // it stays so even when the dialog is cancelled.
  app.ActivateMode = Activation::Nothing;
  TNewGcFrm dialog(this);
  if (ExecDialog(dialog, "TNewGcFrm") != kModalOk) return;
  if (app.TxtFrm) app.TxtFrm->CloseWorkspace();
  app.ReplaceOpenLibrary(nullptr);
  // The catalogue's first entry is loaded as the new library; an empty catalogue leaves no library
  // open.
  const TGcOb* entry = app.GcList->Entry(0);
  if (!entry) return;
  try {
    app.ReplaceOpenLibrary(Library::Load(entry->Mc, DataDir(), true));
  } catch (const std::exception&) {
    // The old library was released above, so a failed load leaves none open.
    ShowMessage("新建的信息库件出错！", kTitleMorv, MsgIcon::Error);
  }
  // The new library's file was just written: a refused password or a damaged file
  // leaves no library to show.
  if (app.CurLib) OpenWorkspace();
}

void TMainFrm::tbSaveClick() {
  AppState& app = App();
  if (!app.TxtFrm) {
    ShowMessage("您还没有选择信息库", kTitleMorv, MsgIcon::Information);
    return;
  }
  if (!app.CurLib) return;
  std::string copy;
  // copy receives the name of a copy written instead, which is then opened in place of the
  // library. ChangesDropped reads the file again, and Failed and NotWritten leave things as they
  // are.
  switch (SaveOpenLibrary(*app.CurLib, &copy)) {
    case SaveOutcome::Saved:
      ShowChangedOutside(false);
      break;
    case SaveOutcome::SavedAsCopy:
      OpenLibraryAgain(copy);
      break;
    case SaveOutcome::ChangesDropped:
      OpenLibraryAgain(app.CurLib->Name());
      break;
    case SaveOutcome::Failed:
    case SaveOutcome::NotWritten:
      break;
  }
}

void TMainFrm::mmSaveExitClick() {
  // SaveOnClose is set before close(), which leads through closeEvent to FormClose.
  App().SaveOnClose = true;
  close();
}

void TMainFrm::mm_NotSaveExitClick() {
  if (!MayDropUnsavedChanges()) return;
  App().SaveOnClose = false;
  close();
}

void TMainFrm::tbExitClick() {
  if (ShowMessage("你确定要离开嘛?", kTitleMorv, MsgIcon::Question, MsgButtons::OkCancel, MsgAnswer::Ok) !=
      MsgAnswer::Ok)
    return;
  App().SaveOnClose = true;
  close();
}

void TMainFrm::mmPwdSetClick() { ShowPasswordChange(); }

void TMainFrm::mm_OperateSetClick() {
  // The workspace rereads its settings only when EditOperateSet returns true and a workspace is
  // open.
  if (EditOperateSet(SettingsFile(), "Config") && App().TxtFrm) App().TxtFrm->LoadConfig();
}

void TMainFrm::N_HelpClick() { OpenHelp(); }
void TMainFrm::mm_AboutClick() { ShowAboutBox(); }
void TMainFrm::mm_OnLineClick() { OpenHomePage(); }
void TMainFrm::mm_mailMeClick() { WriteMailToMaker(); }
void TMainFrm::ToolButton21Click() {
  // The updater replaces files in its own folder, which belongs to the package manager.
  if (App().Installed) {
    ShowMessage(kInstalledUpdateText, kTitleMorv);
    return;
  }
  CheckForUpdate(App().AppDir, *downFile_, [this] { close(); });
}

void TMainFrm::ForwardToWorkspace(const std::string& workspaceItem) {
  if (App().TxtFrm) App().TxtFrm->TriggerItem(workspaceItem);
}

void TMainFrm::CreateStatusBar() {
  StatusPanel0 = new QLabel(this);
  StatusPanel0->setObjectName("StatusPanel0");
  StatusPanel1 = new QLabel(this);
  StatusPanel1->setObjectName("StatusPanel1");
  StatusPanel2 = new QLabel(this);
  StatusPanel2->setObjectName("StatusPanel2");
  StatusPanel2->hide();
  StatusPanel3 = new QLabel(this);
  StatusPanel3->setObjectName("StatusPanel3");
  StatusPanel3->hide();
  // Links open by mouse or keyboard. The handler ignores the href and calls searchPanelClicked_
  // when one is set.
  StatusPanel3->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(StatusPanel3, &QLabel::linkActivated, this, [this] {
    if (searchPanelClicked_) searchPanelClicked_();
  });
  StatusPanel4 = new QLabel(this);
  StatusPanel4->setObjectName("StatusPanel4");
  StatusPanel4->hide();
  for (QLabel* panel : {StatusPanel0, StatusPanel1, StatusPanel2, StatusPanel3, StatusPanel4}) {
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    statusBar()->addWidget(panel);
  }
  statusBar()->setObjectName("StatusBar");
  // Panels 0 and 1 get fixed widths, and the others size to their content.
  SetStatusPanelWidth(0, 220);
  SetStatusPanelWidth(1, 300);
  ShowHint("");
}

void TMainFrm::SetStatusText(int panel, const std::string& text) {
  // Panels 0 and 1 map directly, kSearchPanel maps to StatusPanel3 and kOcrPanel to StatusPanel4.
  // Any other number sets no text, and StatusPanel2 is left to ShowChangedOutside.
  QLabel* label = panel == 0              ? StatusPanel0
                  : panel == 1            ? StatusPanel1
                  : panel == kSearchPanel ? StatusPanel3
                  : panel == kOcrPanel    ? StatusPanel4
                                          : nullptr;
  if (label) {
    label->setText(QString::fromStdString(text));
    label->setAccessibleName(label->text());
  }
  // An empty text hides the search or OCR panel, and any other text shows it.
  if (panel == kSearchPanel || panel == kOcrPanel) label->setVisible(!text.empty());
  if (panel == kSearchPanel) {
    // Plain text drops the link handler and the rich format, so an old link cannot fire on new
    // text.
    searchPanelClicked_ = nullptr;
    StatusPanel3->setTextFormat(Qt::PlainText);
  }
}

void TMainFrm::SetStatusLink(int panel, const std::string& text, std::function<void()> clicked) {
  // SetStatusText first shows or hides the panel and clears the old handler; only then are the new
  // handler and the link set.
  SetStatusText(panel, text);
  if (panel != kSearchPanel) return;
  searchPanelClicked_ = std::move(clicked);
  StatusPanel3->setTextFormat(Qt::RichText);
  // Escaped so that a '<' in the text shows as itself; the '#' target goes unused.
  StatusPanel3->setText("<a href=\"#\">" + QString::fromStdString(text).toHtmlEscaped() + "</a>");
}

void TMainFrm::SetStatusPanelWidth(int panel, int width) {
  QLabel* label = panel == 0 ? StatusPanel0 : panel == 1 ? StatusPanel1 : nullptr;
  if (label) label->setFixedWidth(width);
}

void TMainFrm::ShowNotice(const std::string& notice) { SetStatusText(0, notice.empty() ? kCreditText : notice); }

void TMainFrm::ShowHint(const std::string& hint) { SetStatusText(1, hint.empty() ? HomePageAddress() : hint); }

void TMainFrm::WorkspaceItemEnabled(const std::string& itemName, bool enabled) {
  // The workspace's item name goes through FollowerOf to the main menu's item, and a name with no
  // item changes nothing.
  if (QAction* item = MenuItem(FollowerOf(itemName))) item->setEnabled(enabled);
}

void TMainFrm::WorkspaceItemCaption(const std::string& itemName, const std::string& caption) {
  if (QAction* item = MenuItem(FollowerOf(itemName))) item->setText(QString::fromStdString(caption));
}

QAction* TMainFrm::MenuItem(const std::string& name) const {
  auto it = items_.find(name);
  return it == items_.end() ? nullptr : it->second;
}

QToolButton* TMainFrm::ToolButton(const std::string& name) const {
  auto it = buttons_.find(name);
  return it == buttons_.end() ? nullptr : it->second;
}

QMenu* TMainFrm::Menu(const std::string& name) const {
  auto it = menus_.find(name);
  return it == menus_.end() ? nullptr : it->second;
}
