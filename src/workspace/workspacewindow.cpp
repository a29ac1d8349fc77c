#include "workspace/workspacewindow.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusTipEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "library/backup.h"
#include "platform/prompts.h"
#include "shell/userprefs.h"
#include "workspace/documentpane.h"
#include "workspace/searchline.h"
#include "workspace/treefollower.h"
#include "workspace/versionwatcher.h"
#include "workspace/workspacesearch.h"

namespace {

constexpr int kMemoPanelHeight = 21;
constexpr int kTreePanelWidth = 283;
const char* const kPrefsSection = "Workspace";
const char* const kTreeWidthKey = "TreeWidth";
constexpr int kSplitterWidth = 2;

// Pop-up hints of the workspace show after 1 ms.
class QuickHintStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// The main menu follows N_CloseLibrary, N_CloseFS, N_Undo, N_Redo, N_RecycleBin,
// N_CheckLibrary, N_LibraryHistory, N_SyncConflicts and N_Versions; without a
// workspace there is no library or secondary library to close, nothing to undo, no
// bin, no library to check, no conflict to merge and no history to show.
void NoWorkspaceItems() {
  if (!App().MainFrm) return;
  App().MainFrm->ShowReadOnly(false);
  for (const char* item : {"N_CloseLibrary", "N_CloseFS", "N_Undo", "N_Redo", "N_RecycleBin", "N_CheckLibrary",
                           "N_LibraryHistory", "N_SyncConflicts", "N_Versions"})
    App().MainFrm->WorkspaceItemEnabled(item, false);
  App().MainFrm->WorkspaceItemCaption("N_Undo", "撤销");
  App().MainFrm->WorkspaceItemCaption("N_Redo", "重做");
}

}  // namespace

TTxtFrm::TTxtFrm(Library* lib, QWidget* parent) : QWidget(parent), lib_(lib) {
  setObjectName("TxtFrm");
  setWindowTitle("信息库操作");
  setAttribute(Qt::WA_DeleteOnClose);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(kMemoPanelHeight);
  auto* memoLayout = new QVBoxLayout(Panel1);
  memoLayout->setContentsMargins(0, 0, 0, 0);
  Memo = new QPlainTextEdit(Panel1);
  Memo->setObjectName("Memo");
  Memo->setReadOnly(true);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setAccessibleName("文档位置");
  // The window's own font, as every other line of the window.
  Memo->document()->setDocumentMargin(1);
  memoLayout->addWidget(Memo);
  // One line of the memo's font must show whole, whatever the font's line spacing.
  const int lineHeight = QFontMetrics(Memo->font()).lineSpacing() + 2 * Memo->frameWidth() + 2;
  Panel1->setFixedHeight(std::max(kMemoPanelHeight, lineHeight));
  layout->addWidget(Panel1);

  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName("Splitter");
  Splitter->setHandleWidth(kSplitterWidth);
  Splitter->setChildrenCollapsible(false);
  Splitter->setStyleSheet("QSplitter::handle { background: palette(highlight); }");
  Panel3 = new QWidget(Splitter);
  Panel3->setObjectName("Panel3");
  auto* treeLayout = new QVBoxLayout(Panel3);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  SearchLine = new TSearchLine(Panel3);
  treeLayout->addWidget(SearchLine);
  MTV = new TMyTreeView(Panel3);
  MTV->setObjectName("MTV");
  follower_ = std::make_unique<TreeFollower>(*this, *MTV);
  treeLayout->addWidget(MTV, 1);
  RightPane = new QStackedWidget(Splitter);
  RightPane->setObjectName("RightPane");
  DocPane = new TDocumentPane(RightPane);
  TvMB = new TMyTreeView(RightPane);
  TvMB->setObjectName("TvMB");
  RightPane->addWidget(DocPane);
  RightPane->addWidget(TvMB);
  Splitter->addWidget(Panel3);
  Splitter->addWidget(RightPane);
  Splitter->setStretchFactor(0, 0);
  Splitter->setStretchFactor(1, 1);
  Splitter->setSizes({kTreePanelWidth, kTreePanelWidth * 2});
  DocPane->OnOpen = [this] { MTVDblClick(); };
  DocPane->OnCheck = [this] { TriggerItem("N_CheckLibrary"); };
  layout->addWidget(Splitter, 1);

  TimerBak = new QTimer(this);
  TimerBak->setObjectName("TimerBak");
  connect(TimerBak, &QTimer::timeout, this, &TTxtFrm::TimerBakTimer);
  search_ = std::make_unique<WorkspaceSearch>(
      lib_, SearchLine,
      [this](const TCodeOb& record) { return ImgTree.Icon(ImgTree.IndexOf(record.NodeStyle, record.Text)); }, this);
  connect(search_.get(), &WorkspaceSearch::TreeShown, MTV, &QWidget::setVisible);
  connect(search_.get(), &WorkspaceSearch::Cancelled, this, [this] { MTV->setFocus(Qt::OtherFocusReason); });
  connect(search_.get(), &WorkspaceSearch::Chosen, this, [this](const TCodeOb* record) { ShowRecord(record); });

  CreateMenus();

  auto* hintStyle = new QuickHintStyle;
  hintStyle->setParent(this);
  for (TMyTreeView* tree : {MTV, TvMB}) {
    tree->SetImages(&ImgTree.All());
    tree->setStyle(hintStyle);
    tree->Items().SetFiller(
        [this, tree](TMyTreeNode& node, int count) { AddTreeNodes(node.ChildList(), &node, tree, count); });
  }
  MTV->SetFileOf([this](const TMyTreeNode& node) { return DocumentFileOf(Lib(), node); }, kImgMissingFile);
  TvMB->SetFileOf([this](const TMyTreeNode& node) { return DocumentFileOf(FsLib.get(), node); }, kImgMissingFile);
  MTV->SetHotTrack(true);
  MTV->SetRowSelect(true);
  MTV->SetHint("可直接拖拉文件夹或者文档！", false);
  MTV->SetPopupMenu(PmTxt);
  MTV->setAccessibleName("可直接拖拉文件夹或者文档！");
  TvMB->SetHotTrack(false);
  TvMB->SetRowSelect(false);
  TvMB->SetHint("双击打开即时帮助信息！", true);
  TvMB->SetPopupMenu(pmFs);
  TvMB->setAccessibleName("双击打开即时帮助信息！");

  // The window's focus goes to its tree.
  setFocusProxy(MTV);
  MTV->OnChange = [this](TMyTreeNode* node) { MTVChange(node); };
  MTV->OnDblClick = [this] { MTVDblClick(); };
  MTV->OnKey = [this](const QKeyEvent& event) { return MTVKeyPress(event); };
  MTV->OnDragOver = [this](TMyTreeView* source, int x, int y) { return MTVDragOver(source, x, y); };
  MTV->OnDragDrop = [this](TMyTreeView* source, int x, int y) { MTVDragDrop(source, x, y); };
  MTV->OnDropFiles = [this](const std::vector<std::string>& files, int x, int y) { MTVDropFiles(files, x, y); };
  TvMB->OnDblClick = [this] { TvMBDblClick(); };
  connect(Splitter, &QSplitter::splitterMoved, this, [this](int pos, int) {
    splitterMoved_ = true;
    SplitterMoved(pos);
  });

  FormCreate();
}

TTxtFrm::~TTxtFrm() {
  if (App().TxtFrm == this) {
    // The library may outlive its window: it must not call back into it.
    ForgetLibrary();
    App().TxtFrm = nullptr;
  }
  NoWorkspaceItems();
}

void TTxtFrm::StopVersionWatcher() {
  delete versions_;
  versions_ = nullptr;
}

void TTxtFrm::ForgetLibrary() {
  if (!Lib()) return;
  Lib()->SetModifiedListener(nullptr);
  Lib()->SetRecordListener(nullptr);
  Lib()->Steps().SetListener(nullptr);
}

// ---- WorkspaceWindow ----

void TTxtFrm::BringToFront() {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
    sub->showMaximized();
    sub->raise();
  } else {
    show();
    raise();
  }
}

void TTxtFrm::CloseWorkspace() {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    sub->close();
  else
    close();
}

void TTxtFrm::N_CloseLibraryClick() {
  if (Lib() && Lib()->Modified() && !ReadOnlyLibrary()) {
    ChoiceRequest question;
    question.text = "信息库「" + LibraryName() + "」有未保存的修改，关闭前要保存吗？";
    question.title = kTitleMorv;
    question.icon = MsgIcon::Question;
    question.buttons = {"保存", "不保存", "取消"};
    question.defaultButton = 0;
    question.escapeButton = 2;
    switch (GetPrompts().Choose(question)) {
      case 0:
        // A save that fails keeps the library open, its changes with it.
        if (!SaveLibraryFile(*Lib())) return;
        break;
      case 1:
        App().SaveOnClose = false;
        break;
      default:
        return;
    }
  }
  CloseWorkspace();
}

void TTxtFrm::ShowReadOnlyLibrary() {
  // Nothing below the application folder is written any more: no versions, no backups.
  StopVersionWatcher();
  TimerBak->stop();
  EnableItemsAtOpen();
  if (App().MainFrm) App().MainFrm->ShowReadOnly(ReadOnlyLibrary());
  ShowModified(Lib() && Lib()->Modified());
}

void TTxtFrm::DestroyWithoutClose() {
  closed_ = true;
  TimerBak->stop();
  search_->Stop();
  StopVersionWatcher();
  DocPane->Clear();
  if (App().TxtFrm == this) {
    ForgetLibrary();
    App().TxtFrm = nullptr;
  }
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    delete sub;
  else
    delete this;
}

void TTxtFrm::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    closed_ = true;
    FormClose();
  }
  event->accept();
}

bool TTxtFrm::event(QEvent* event) {
  // Hints of the workspace's controls arrive as status tips.
  if (event->type() == QEvent::StatusTip) {
    AppHint(static_cast<QStatusTipEvent*>(event)->tip().toStdString());
    return true;
  }
  if (event->type() == QEvent::WindowActivate) {
    // Documents edited while Pellico was in the background are kept at its return,
    // and files removed or brought back meanwhile are marked anew.
    if (versions_) versions_->Sweep();
    MTV->ForgetFiles();
    TvMB->ForgetFiles();
  }
  return QWidget::event(event);
}

// ---- open and close ----

std::string TTxtFrm::LibraryName() const { return Lib() ? Lib()->Name() : std::string(); }

void TTxtFrm::FormCreate() {
  AppState& app = App();
  app.TxtFrm = this;
  // While another program holds the application folder, every library is only read.
  if (Lib() && app.ReadOnly) Lib()->SetReadOnly(true);
  EnableItemsAtOpen();
  if (app.MainFrm) app.MainFrm->ShowReadOnly(ReadOnlyLibrary());
  if (Lib()) backupSeen_ = StampOf(TimedBackupFile(*Lib(), Folders().TimedBackupDir()));
  app.SaveOnClose = true;
  PlaceSplitter();
  ShowModified(false);
  if (Lib()) {
    Lib()->SetModifiedListener([this](bool modified) { ShowModified(modified); });
    Lib()->SetRecordListener(follower_.get());
    Lib()->Steps().SetListener([this] {
      ShowHistory();
      search_->LibraryChanged();
      ShowPane(SelectedNode());  // a name, a file or a place may have changed
    });
  }
  ShowHistory();
  RebuildTree();
  if (TMyTreeNode* root = MTV->Items().GetFirstNode()) root->SetSelected(true);
  // Opened from a result of the ledger's search: its node is shown.
  if (app.SelectAtOpen && Lib())
    if (const TCodeOb* found = FindFoundNode(Lib()->Records(), *app.SelectAtOpen)) ShowRecord(found);
  app.SelectAtOpen.reset();
  search_->Start(ReadWorkspaceSettings(SettingsFile()).ocrScans);
  if (Lib()) {
    versions_ = new VersionWatcher(
        *Lib(),
        [this](const TCodeOb& document) {
          if (App().MainFrm) App().MainFrm->ShowHint("已保存「" + document.Mc + "」的新版本");
          DocPane->VersionsChanged(document.ID);
        },
        this);
    // The same look at the folder tells the tree which documents lost or regained their file.
    connect(versions_, &VersionWatcher::FilesCameOrWent, MTV, &TMyTreeView::ForgetFiles);
    // A synchroniser's conflict copies are looked for at each sweep and whenever files
    // come or go, once the event that found them is over.
    for (auto signal : {&VersionWatcher::SweepBegun, &VersionWatcher::FilesCameOrWent})
      connect(versions_, signal, this, [this] { QTimer::singleShot(0, this, &TTxtFrm::LookForConflicts); });
  }
  LoadConfig();  // the history's cap too
  if (versions_) versions_->Sweep();
}

void TTxtFrm::FormClose() {
  AppState& app = App();
  TimerBak->stop();
  search_->Stop();
  StopVersionWatcher();
  DocPane->Clear();
  if (splitterMoved_) SetUserPref(kPrefsSection, kTreeWidthKey, Splitter->sizes().value(0));
  if (lib_) {
    ForgetLibrary();
    if (app.SaveOnClose) SaveLibraryFile(*lib_);
    // The nodes point into the records: they go first.
    MTV->Items().Clear();
    lib_ = nullptr;
    app.CurLib.reset();
  }
  app.ActivateMode = Activation::Nothing;
  if (app.TxtFrm == this) app.TxtFrm = nullptr;
  NoWorkspaceItems();
}

// ---- selection, hints, splitter ----

void TTxtFrm::ShowModified(bool modified) {
  // The maximised window's title joins the main window's: "Pellico VV4.2 - [NAME *]",
  // or "[NAME 只读]".
  setWindowTitle(QString::fromStdString(LibraryName() + (ReadOnlyLibrary() ? " 只读" : modified ? " *" : "")));
}

void TTxtFrm::ShowLocation(const std::string& text) { Memo->setPlainText(QString::fromStdString(text)); }

void TTxtFrm::MTVChange(TMyTreeNode* node) {
  if (!node) return;
  TvMB->SetSelected(nullptr);
  ShowPane(node);
  if (node->Level() == 0) {
    ShowLocation("根节点，即信息库名称");
  } else if (node->Id != 0) {
    const TCodeOb* record = NodeRecord(node);
    ShowLocation("文档位置：" + (record && Lib() ? Lib()->DocFile(*record) : std::string()));
  } else {
    ShowLocation("文件夹");
  }
}

void TTxtFrm::MTVDblClick() {
  TMyTreeNode* node = SelectedNode();
  if (node && node->Id > 0) LaunchDocument();
}

bool TTxtFrm::MTVKeyPress(const QKeyEvent& event) {
  const QKeySequence pressed(event.keyCombination());
  const char* item = nullptr;
  if (event.matches(QKeySequence::Copy))
    item = "N_Copy";
  else if (event.matches(QKeySequence::Paste))
    item = "N_Paste";
  else if (pressed == QKeySequence(Qt::Key_F2))
    item = "N_EditName";
  else if (pressed == QKeySequence(Qt::Key_Delete))
    item = "N_DleNode";
  if (item) {
    TriggerItem(item);
    return true;
  }
  const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
  if (!enter || !IsDocumentNode(SelectedNode())) return false;
  MTVDblClick();
  return true;
}

void TTxtFrm::SplitterMoved(int pos) {
  if (App().MainFrm) App().MainFrm->SetStatusPanelWidth(0, pos);
}

void TTxtFrm::PlaceSplitter() {
  const int width = Splitter->width();
  const int saved = int(UserPref(kPrefsSection, kTreeWidthKey, 0));
  const int tree = std::clamp(saved > 0 ? saved : width / 3, kTreePanelWidth, std::max(kTreePanelWidth, width - 200));
  Splitter->setSizes({tree, std::max(0, width - tree)});
  SplitterMoved(tree);
}

void TTxtFrm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Until the user moves it, the tree keeps its share of a window that grows.
  if (!splitterMoved_) PlaceSplitter();
}

void TTxtFrm::ShowPane(TMyTreeNode* node) {
  // Hidden behind the secondary library, it catches up when that closes.
  if (RightPane->currentWidget() != DocPane) return;
  if (!Lib() || !node) return DocPane->Clear();
  std::string place;
  for (TMyTreeNode* above = node->Parent(); above; above = above->Parent())
    place = above->Text() + (place.empty() ? "" : " / " + place);
  TCodeOb* record = NodeRecord(node);
  if (node->Level() == 0)
    DocPane->ShowFolder(*Lib(), nullptr, place);
  else if (record && record->IsDocument())
    DocPane->ShowDocument(*Lib(), *record, place, ImgTree.Icon(ImgTree.IndexOf(record->NodeStyle, record->Text)));
  else if (record)
    DocPane->ShowFolder(*Lib(), record, place);
  else
    DocPane->Clear();
}

void TTxtFrm::AppHint(const std::string& hint) {
  if (App().TxtFrm && App().MainFrm) App().MainFrm->ShowHint(hint);
}

void TTxtFrm::N_SearchClick() { search_->Focus(); }

// ---- expansion ----

void TTxtFrm::N_FullExpandClick() { MTV->FullExpand(); }

void TTxtFrm::N_FullCollapseClick() { MTV->FullCollapse(); }

void TTxtFrm::pm_OneLevelClick() {
  MTV->FullExpand();
  TMyTreeNodes& items = MTV->Items();
  const int count = items.Count();
  for (int i = 0; i < count; ++i) {
    TMyTreeNode* node = items.Item(i);
    // Only the first level closes; what lies below keeps its state inside it.
    if (node->Level() == 1) node->SetExpanded(false);
  }
}

#include "moc_workspacewindow.cpp"
