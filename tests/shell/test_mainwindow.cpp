// The main window: start-up, activation, its menu bar and tool bar with their
// routing, its own commands, the status bar, and every way of closing it.
#include <gtest/gtest.h>

#include <set>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

#include "catalogue/ledger.h"
#include "catalogue/newlibrary.h"
#include "mainwindow/helpcommands.h"
#include "mainwindow/mainwindow.h"
#include "platform/fsops.h"
#include "scriptedprompts.h"
#include "shell/cataloguegrid.h"
#include "shell/labelededit.h"
#include "shell/logonform.h"
#include "shell/modal.h"
#include "shelltestsupport.h"
#include "store/storefile.h"

namespace fs = std::filesystem;

namespace {

// The ledger answered with one of its commands, the row selected first.
std::function<int(ModalDialog&)> LedgerDoes(void (TGcTzFrm::*command)(), int row = 1) {
  // The ledger dialog is found in the modal, the row chosen in its file list, then the member
  // function called through the pointer. Rows count from 1 for the first library: with a catalogue
  // of 甲 then 乙, row 2 picks 乙. A missing ledger fails the check and cancels.
  return [command, row](ModalDialog& m) {
    TGcTzFrm* ledger = DialogOf<TGcTzFrm>(m);
    EXPECT_NE(ledger, nullptr);
    if (!ledger) return kModalCancel;
    ledger->sgFileList->SelectRow(row);
    (ledger->*command)();
    return ModalResult(*ledger);
  };
}

// Closes any scripted window as cancelled without touching it.
std::function<int(ModalDialog&)> Cancel() {
  return [](ModalDialog&) { return kModalCancel; };
}

// Frame() builds the window on first use, so a case can write the catalogue and library files
// before the constructor reads them.
class MainWindowTest : public AppFolderTest {
 protected:
  void TearDown() override {
    // The window is destroyed before the base teardown runs.
    frame_.reset();
    AppFolderTest::TearDown();
  }
  TMainFrm& Frame() {
    if (!frame_) frame_ = std::make_unique<TMainFrm>(AppDir());
    return *frame_;
  }
  // A catalogue file with these libraries (files and folders made too).
  void WriteCatalogue(const std::vector<std::string>& names, int count = 0, const std::string& password = "") {
    // Library files are made before the catalogue file that lists them, and ReleaseAll runs before
    // any window is built. count is written into the catalogue's attribute record and password
    // becomes its stored password text.
    for (const std::string& name : names) MakeLibraryFiles(name);
    WriteCatalogueFile(names, count, password);
    App().ReleaseAll();
  }
  // Names of a menu's entries: "-" for a separator, a submenu by its name.
  static std::vector<std::string> Layout(const QMenu* menu) {
    // A submenu is named by its menu's objectName, not the action's, matching the names Menu() is
    // called with.
    std::vector<std::string> names;
    for (QAction* a : menu->actions())
      names.push_back(a->isSeparator() ? "-"
                      : a->menu()      ? a->menu()->objectName().toStdString()
                                       : a->objectName().toStdString());
    return names;
  }

  // Owned here so TearDown and the exit rounds can destroy the window at a chosen point.
  std::unique_ptr<TMainFrm> frame_;
};

TEST_F(MainWindowTest, StartsWithoutCatalogueFileAndAnEmptyCatalogue) {
  // With no catalogue file the window still makes an empty catalogue whose attribute record counts
  // from 1, and it waits in Login mode for activation; panel 1 shows the text HomePageAddress()
  // returns.
  TMainFrm& frame = Frame();
  EXPECT_EQ(frame.windowTitle().toStdString(), "Pellico VV4.2");
  EXPECT_EQ(QApplication::applicationName().toStdString(), "Pellico");
  EXPECT_EQ(App().MainFrm, &frame);
  ASSERT_NE(App().GcList, nullptr);
  EXPECT_EQ(App().GcList->Count(), 0);
  ASSERT_NE(App().GcList->List().GetAttOb(), nullptr);
  EXPECT_EQ(App().GcList->List().GetAttOb()->Count, 1);
  EXPECT_EQ(App().ActivateMode, Activation::Login);
  EXPECT_FALSE(frame.StatusPanel0->text().isEmpty());
  EXPECT_EQ(frame.StatusPanel1->text().toStdString(), HomePageAddress());
  EXPECT_EQ(frame.StatusPanel0->width(), 220);
  EXPECT_EQ(frame.StatusPanel1->width(), 300);
  EXPECT_NE(frame.MdiArea, nullptr);
}

TEST_F(MainWindowTest, LoadsTheCatalogueInOrderAndResetsTheAttemptCounter) {
  // The file lists 乙 before 甲 and the load keeps that order rather than sorting, while the stored
  // count of 5 is reset to 1.
  WriteCatalogue({"乙", "甲"}, 5);
  Frame();
  EXPECT_EQ(Names(), (std::vector<std::string>{"乙", "甲"}));
  EXPECT_EQ(App().GcList->List().GetAttOb()->Count, 1);
}

// A catalogue file that cannot be read is kept beside, the catalogue is rebuilt from
// the library files, and the exit writes the rebuilt one without touching the kept file.
class DamagedCatalogueTest : public MainWindowTest {
 protected:
  void ExpectKeptAndRebuilt(const std::string& reasonPart) {
    // The unreadable bytes are read first so they can be compared with the kept copy before and
    // after the exit.
    const std::string damaged = ReadFile(CatalogueFile());
    ASSERT_FALSE(damaged.empty());
    MakeLibraryFiles("甲");
    // Two libraries exist on disk for the rebuild, and notes.txt is there to show a non-library
    // file never becomes an entry.
    MakeLibraryFiles("乙", false);
    WriteFile(DataDir() + "notes.txt", "not a library");
    ScriptedPrompts prompts;
    // Only the message's opening text is scripted; the reason and the kept path are looked for in
    // prompts.last() once the window is built.
    prompts.ExpectMessage("信息库列表文件无法读取：");
    Frame();
    EXPECT_NE(prompts.last().text.find(reasonPart), std::string::npos) << prompts.last().text;
    EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
    std::string kept;
    // The kept file is found by name prefix; rfind from position 0 matches only at the start of
    // the name.
    for (const auto& e : std::filesystem::directory_iterator(DataDir()))
      if (e.path().filename().string().rfind("XxkList.mrv.damaged-", 0) == 0) kept = e.path().string();
    ASSERT_FALSE(kept.empty()) << "the damaged catalogue is kept";
    EXPECT_NE(prompts.last().text.find(kept), std::string::npos) << "the message names the kept file";
    EXPECT_EQ(ReadFile(kept), damaged);
    EXPECT_EQ(Names(), (std::vector<std::string>{"乙", "甲"}));
    EXPECT_GT(App().GcList->Entry(0)->CreDate, 40000.0) << "dated from the file";
    ASSERT_NE(App().GcList->List().GetAttOb(), nullptr);
    EXPECT_EQ(App().GcList->List().GetAttOb()->Count, 1);
    // Closing writes the rebuilt catalogue in the same order and leaves the kept copy byte for
    // byte as it was.
    Frame().close();
    EXPECT_EQ(NamesInFile(CatalogueFile()), (std::vector<std::string>{"乙", "甲"}));
    EXPECT_EQ(ReadFile(kept), damaged);
  }
};

TEST_F(DamagedCatalogueTest, AnUnknownClassKeepsTheFileAndRebuilds) {
  TGcList catalogue;
  catalogue.AttOb = std::make_unique<TGcAttOb>();
  // The file names a record class the loader does not know, and the reason shown names that class.
  WriteWithUnknownClass(CatalogueFile(), catalogue);
  ExpectKeptAndRebuilt("QGcAttOb");
}

TEST_F(DamagedCatalogueTest, APasswordThatIsNotGivenKeepsTheFileAndRebuilds) {
  TGcList catalogue;
  catalogue.HeadPassword = "secret";
  catalogue.AddOb(std::make_unique<TGcOb>());
  catalogue.ObAt(0)->Mc = "甲";
  // A head password makes the file need one on load, so with no answer the load fails and is
  // handled like damage.
  ASSERT_TRUE(SaveFile(catalogue, CatalogueFile(), kProgressMax, false));
  ExpectKeptAndRebuilt("密码");  // the test has no password window: the prompt is refused
}

TEST_F(DamagedCatalogueTest, GarbageIsDamagedAndAsksNoPassword) {
  // Three hundred bytes of one letter make no valid file. The store's own windows are installed so
  // a password window could open, and the script, holding only the damage message, shows none
  // does.
  WriteFile(CatalogueFile(), std::string(300, 'Z'));
  InstalledQtStoreUi storeWindows;
  ExpectKeptAndRebuilt("文件已经被损坏！");
}

TEST_F(MainWindowTest, MenuBarHoldsEveryItemInOrder) {
  TMainFrm& frame = Frame();
  std::vector<std::string> menus;
  // Each top-level entry is listed as its menu's objectName plus the action's caption with its &
  // accelerator.
  for (QAction* a : frame.menuBar()->actions())
    menus.push_back(a->menu()->objectName().toStdString() + " " + a->text().toStdString());
  EXPECT_EQ(menus, (std::vector<std::string>{"mm_SysMan 数据管理(&M)", "mm_SysSet 系统设置(&S)",
                                             "N_NodeMan 节点管理(&N)", "N_HelpInfo 帮助(&H)"}));
  EXPECT_EQ(Layout(frame.Menu("mm_SysMan")),
            (std::vector<std::string>{"NewN", "OpenN", "mm_CloseLibrary", "-", "mm_OpenFS", "mm_CloseFS",
                                      "mm_RecycleBin", "mm_CheckLibrary", "mm_LibraryHistory", "mm_SyncConflicts", "-",
                                      "mmSave", "-", "mmSaveExit", "mm_NotSaveExit"}));
  EXPECT_EQ(Layout(frame.Menu("mm_SysSet")), (std::vector<std::string>{"mmPwdSet", "mm_OperateSet"}));
  EXPECT_EQ(
      Layout(frame.Menu("N_NodeMan")),
      (std::vector<std::string>{
          "mm_Undo",   "mm_Redo", "-",           "mm_Search",   "-", "mm_AddNode",  "mm_InsertNode", "mm_ImpDoc",
          "mm_ExpDoc", "-",       "mm_NewBlank", "mm_InsBlank", "-", "mm_ModiNode", "mm_ModiDoc",    "mm_Versions",
          "-",         "mm_Copy", "mm_Paste",    "mm_DelNode",  "-", "mm_FullExp",  "mmOneLev",      "mm_FullCol"}));
  // The node menu holds four submenus at their places; each is then checked for its own items and,
  // below, its title.
  EXPECT_EQ(Layout(frame.Menu("mm_ImpDoc")), (std::vector<std::string>{"mm_AddDoc", "mm_InsertDoc", "mm_BatchImp"}));
  EXPECT_EQ(Layout(frame.Menu("mm_ExpDoc")), (std::vector<std::string>{"mm_ExpNowDoc", "mm_ExpFolder", "mm_ExpAll"}));
  EXPECT_EQ(Layout(frame.Menu("mm_NewBlank")), (std::vector<std::string>{"mm_AddBlankWord", "mm_AddBlankExcel"}));
  EXPECT_EQ(Layout(frame.Menu("mm_InsBlank")), (std::vector<std::string>{"mm_InsBlankWord", "mm_InsBlankExcel"}));
  EXPECT_EQ(Layout(frame.Menu("N_HelpInfo")),
            (std::vector<std::string>{"N_Help", "mm_About", "-", "mm_OnLine", "mm_mailMe"}));
  EXPECT_EQ(frame.Menu("mm_ImpDoc")->title().toStdString(), "导入文档");
  EXPECT_FALSE(frame.Menu("mm_ImpDoc")->icon().isNull());
  EXPECT_EQ(frame.Menu("mm_ExpDoc")->title().toStdString(), "导出文档");
  EXPECT_EQ(frame.Menu("mm_NewBlank")->title().toStdString(), "新建空文档");
  EXPECT_EQ(frame.Menu("mm_InsBlank")->title().toStdString(), "插入空文档");
}

TEST_F(MainWindowTest, MenuItemsCarryTheirCaptionsShortcutsAndPictures) {
  // Every menu item by name: its caption, its shortcut, where an empty text means none since
  // QKeySequence("") is empty, and whether it carries a picture.
  struct Item {
    const char* name;
    const char* caption;
    const char* shortcut;
    bool picture;
  };
  const Item items[] = {
      {"NewN", "新建信息库(&N)...", "", true},
      {"OpenN", "信息库台帐(&O)", "", true},
      {"mm_CloseLibrary", "关闭信息库(&C)", "", false},
      {"mm_OpenFS", "打开附属信息库", "", true},
      {"mm_CloseFS", "关闭附属信息库", "", false},
      {"mm_RecycleBin", "回收站...", "", true},
      {"mm_CheckLibrary", "检查信息库...", "", false},
      {"mm_LibraryHistory", "信息库历史...", "", false},
      {"mm_SyncConflicts", "同步冲突...", "", false},
      {"mmSave", "保存信息库", "Ctrl+S", true},
      {"mmSaveExit", "存盘退出", "Ctrl+Q", true},
      {"mm_NotSaveExit", "不存盘退出", "Ctrl+N", true},
      {"mmPwdSet", "登陆密码设置", "", true},
      {"mm_OperateSet", "信息库设置", "Ctrl+Y", true},
      {"mm_Undo", "撤销", "Ctrl+Z", true},
      {"mm_Redo", "重做", "Ctrl+Shift+Z", true},
      {"mm_Search", "搜索...", "Ctrl+Shift+F", false},
      {"mm_AddNode", "新建文件夹", "Ctrl+F", true},
      {"mm_InsertNode", "插入文件夹", "Ctrl+I", true},
      {"mm_AddDoc", "导入文档(新增)", "Ctrl+W", false},
      {"mm_InsertDoc", "导入文档(插入)", "Ctrl+J", false},
      {"mm_BatchImp", "批量导入文档", "", false},
      {"mm_ExpNowDoc", "导出当前文档", "", false},
      {"mm_ExpFolder", "导出当前文件夹下文档", "", false},
      {"mm_ExpAll", "导出当前所有文档", "", false},
      {"mm_AddBlankWord", "新增空 Word 文档", "", false},
      {"mm_AddBlankExcel", "新增空 Excel 文档", "", false},
      {"mm_InsBlankWord", "插入空 Word  文档", "", false},
      {"mm_InsBlankExcel", "插入空 Excel  文档", "", false},
      {"mm_ModiNode", "修改名称", "Ctrl+R", true},
      {"mm_ModiDoc", "编辑文档信息", "", true},
      {"mm_Versions", "历史版本...", "Ctrl+H", false},
      {"mm_Copy", "复制", "", true},
      {"mm_Paste", "粘贴", "", true},
      {"mm_DelNode", "删除", "Ctrl+D", true},
      {"mm_FullExp", "展开所有目录", "", true},
      {"mmOneLev", "展开一级目录", "", true},
      {"mm_FullCol", "折叠所有目录", "", true},
      {"N_Help", "帮助文档", "F1", true},
      {"mm_About", "关于", "", true},
      {"mm_OnLine", "在线帮助", "Ctrl+O", true},
      {"mm_mailMe", "给我写信", "Ctrl+E", true},
  };
  TMainFrm& frame = Frame();
  for (const Item& item : items) {
    // MenuItem finds items inside submenus too, such as mm_AddDoc under mm_ImpDoc.
    QAction* action = frame.MenuItem(item.name);
    ASSERT_NE(action, nullptr) << item.name;
    EXPECT_EQ(action->objectName().toStdString(), item.name);
    EXPECT_EQ(action->text().toStdString(), item.caption) << item.name;
    EXPECT_EQ(action->shortcut(), QKeySequence(item.shortcut)) << item.name;
    EXPECT_EQ(!action->icon().isNull(), item.picture) << item.name;
    // Items that follow a workspace item are off while no workspace is open.
    const std::set<std::string> followers = {"mm_CloseLibrary", "mm_CloseFS",        "mm_RecycleBin",
                                             "mm_CheckLibrary", "mm_LibraryHistory", "mm_SyncConflicts",
                                             "mm_Versions",     "mm_Undo",           "mm_Redo"};
    EXPECT_EQ(action->isEnabled(), !followers.count(item.name)) << item.name;
  }
}

TEST_F(MainWindowTest, ToolBarHoldsEveryButtonInOrderWithHintsAndPictures) {
  TMainFrm& frame = Frame();
  std::vector<std::string> layout;
  // Separators become "-", so two in a row show as two; each other action is named by the button
  // widget the tool bar made for it.
  for (QAction* a : frame.ToolBar->actions())
    layout.push_back(a->isSeparator() ? "-" : frame.ToolBar->widgetForAction(a)->objectName().toStdString());
  EXPECT_EQ(layout, (std::vector<std::string>{"Newtbt",
                                              "-",
                                              "Opentbt",
                                              "-",
                                              "tbFS",
                                              "-",
                                              "tbSave",
                                              "-",
                                              "-",
                                              "tbAddNode",
                                              "-",
                                              "tb_InsertNode",
                                              "-",
                                              "tbAddDoc",
                                              "-",
                                              "tb_InsertDoc",
                                              "-",
                                              "tbNewBlankWord",
                                              "-",
                                              "tbNewBlankExcel",
                                              "-",
                                              "tbReName",
                                              "-",
                                              "tbModiDoc",
                                              "-",
                                              "tbDelNode",
                                              "-",
                                              "tbRecycleBin",
                                              "-",
                                              "tbMoveUp",
                                              "-",
                                              "tbMoveDown",
                                              "-",
                                              "ToolButton18",
                                              "-",
                                              "-",
                                              "ToolButton21",
                                              "-",
                                              "tbExit"}));
  const std::vector<std::pair<std::string, std::string>> hints = {{"Newtbt", "新建信息库"},
                                                                  {"Opentbt", "信息库台帐"},
                                                                  {"tbFS", "打开附属信息库"},
                                                                  {"tbSave", "保存信息库"},
                                                                  {"tbAddNode", "新增文件夹"},
                                                                  {"tb_InsertNode", "插入文件夹"},
                                                                  {"tbAddDoc", "导入文档(新增)"},
                                                                  {"tb_InsertDoc", "导入文档(插入)"},
                                                                  {"tbNewBlankWord", "新增空 Word 文档"},
                                                                  {"tbNewBlankExcel", "新增空 Excel 文档"},
                                                                  {"tbReName", "修改节点名称"},
                                                                  {"tbModiDoc", "编辑文档"},
                                                                  {"tbDelNode", "删除"},
                                                                  {"tbRecycleBin", "回收站"},
                                                                  {"tbMoveUp", "节点上移"},
                                                                  {"tbMoveDown", "节点下移"},
                                                                  {"ToolButton18", ""},
                                                                  {"ToolButton21", ""},
                                                                  {"tbExit", "退出"}};
  // The tool tip and the status tip both carry the hint. Every button has an accessible name,
  // equal to the hint where there is one, and the two buttons with empty hints still get a
  // non-empty name. Each button is 25 by 25.
  for (const auto& [name, hint] : hints) {
    QToolButton* button = frame.ToolButton(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->toolTip().toStdString(), hint) << name;
    EXPECT_EQ(button->statusTip().toStdString(), hint) << name;
    EXPECT_FALSE(button->icon().isNull()) << name;
    EXPECT_FALSE(button->accessibleName().isEmpty()) << name;
    if (!hint.empty()) {
      EXPECT_EQ(button->accessibleName().toStdString(), hint) << name;
    }
    EXPECT_EQ(button->size(), QSize(25, 25)) << name;
  }
}

// Each pair in kMenuRoutes and kToolRoutes names a main-window item and the workspace item it
// forwards to. With no workspace open every one is triggered, and the empty prompt record shows
// none asks anything.
TEST_F(MainWindowTest, ForwardedCommandsDoNothingWithoutWorkspace) {
  TMainFrm& frame = Frame();
  ScriptedPrompts prompts;  // nothing may be asked
  for (const auto& [item, target] : kMenuRoutes) frame.MenuItem(item)->trigger();
  for (const auto& [button, target] : kToolRoutes) frame.ToolButton(button)->click();
  EXPECT_TRUE(prompts.asked().empty());
}

// FakeWorkspace records each forwarded name; clearing it before each trigger shows that one
// trigger reaches exactly its own target.
TEST_F(MainWindowTest, ForwardedCommandsTriggerTheirWorkspaceItems) {
  TMainFrm& frame = Frame();
  FakeWorkspace workspace;
  App().TxtFrm = &workspace;
  ScriptedPrompts prompts;
  for (const auto& [item, target] : kMenuRoutes) {
    workspace.triggered.clear();
    frame.MenuItem(item)->trigger();
    EXPECT_EQ(workspace.triggered, std::vector<std::string>{target}) << item;
  }
  for (const auto& [button, target] : kToolRoutes) {
    workspace.triggered.clear();
    frame.ToolButton(button)->click();
    EXPECT_EQ(workspace.triggered, std::vector<std::string>{target}) << button;
  }
  // The workspace is a local, so the pointer is cleared before it goes out of scope.
  App().TxtFrm = nullptr;
}

TEST_F(MainWindowTest, CloseSecondaryFollowsTheWorkspaceItem) {
  TMainFrm& frame = Frame();
  FakeWorkspace workspace;
  App().TxtFrm = &workspace;
  frame.MenuItem("mm_CloseFS")->trigger();  // disabled: ignored
  EXPECT_TRUE(workspace.triggered.empty());
  // Enabling the workspace's N_CloseFS enables mm_CloseFS, which then forwards. N_Paste turned off
  // leaves mm_Paste on, so only some items follow their workspace item.
  frame.WorkspaceItemEnabled("N_CloseFS", true);
  frame.MenuItem("mm_CloseFS")->trigger();
  EXPECT_EQ(workspace.triggered, std::vector<std::string>{"N_CloseFS"});
  frame.WorkspaceItemEnabled("N_Paste", false);
  EXPECT_TRUE(frame.MenuItem("mm_Paste")->isEnabled());
  App().TxtFrm = nullptr;
}

TEST_F(MainWindowTest, SaveWithoutWorkspaceSaysSo) {
  TMainFrm& frame = Frame();
  ScriptedPrompts prompts;
  // The menu item and the tool button reach the same check, so the message is scripted twice, once
  // for each, with an Information icon.
  prompts.ExpectMessage("您还没有选择信息库");
  prompts.ExpectMessage("您还没有选择信息库");
  frame.MenuItem("mmSave")->trigger();
  frame.ToolButton("tbSave")->click();
  EXPECT_EQ(prompts.last().title, "Morv 提示");
  EXPECT_EQ(prompts.last().icon, MsgIcon::Information);
}

TEST_F(MainWindowTest, SaveWritesTheOpenLibrary) {
  WriteCatalogue({"甲"});
  Frame();
  FakeWorkspace workspace;
  App().TxtFrm = &workspace;
  // The open library is held in memory only; tbSaveClick has to write it to LibraryFile("甲"),
  // which reloads with its one record.
  App().CurLib = InMemoryLibrary("甲");
  ScriptedPrompts prompts;
  Frame().tbSaveClick();
  TCodeList saved;
  ASSERT_TRUE(LoadFile(saved, LibraryFile("甲"), false));
  EXPECT_EQ(saved.Count(), 1);
  App().TxtFrm = nullptr;
}

TEST_F(MainWindowTest, ActivationShowsTheLedgerUntilSomethingSettlesIt) {
  // No password is stored, so activation in Login mode opens the ledger directly. A cancelled
  // ledger leaves the mode at Login and the next activation opens it again; once the mode is
  // Nothing, activation does nothing, and no third ledger is scripted.
  Frame();
  ScriptedPrompts prompts;
  prompts.ExpectExec("TGcTzFrm", Cancel());
  prompts.ExpectExec("TGcTzFrm", Cancel());
  Frame().FormActivate();
  EXPECT_EQ(App().ActivateMode, Activation::Login);
  Frame().FormActivate();
  App().ActivateMode = Activation::Nothing;
  Frame().FormActivate();  // settled: nothing
}

TEST_F(MainWindowTest, ActivationAfterLoginBringsTheWorkspaceForward) {
  // In ShowWorkspace mode activation only brings an existing workspace forward: with none nothing
  // happens, with one bringToFront is called once.
  Frame();
  FakeWorkspace workspace;
  App().ActivateMode = Activation::ShowWorkspace;
  ScriptedPrompts prompts;
  Frame().FormActivate();  // no workspace: nothing
  App().TxtFrm = &workspace;
  Frame().FormActivate();
  EXPECT_EQ(workspace.bringToFrontCalls, 1);
  App().TxtFrm = nullptr;
}

TEST_F(MainWindowTest, AStoredPasswordIsAskedBeforeTheLedger) {
  // With pw stored, one activation shows the login window and then the ledger; the pass sets
  // ShowWorkspace, so the next activation, still without a workspace, opens nothing.
  WriteCatalogue({"甲"}, 1, "pw");
  Frame();
  ScriptedPrompts prompts;
  prompts.ExpectExec("TLogonFrm", [](ModalDialog& m) {
    TLogonFrm* logon = DialogOf<TLogonFrm>(m);
    logon->edtPwd->setText("pw");
    logon->bbtnOk->click();
    return ModalResult(*logon);
  });
  prompts.ExpectExec("TGcTzFrm", Cancel());
  Frame().FormActivate();
  EXPECT_EQ(App().ActivateMode, Activation::ShowWorkspace);
  Frame().FormActivate();  // logged in, no workspace: nothing more
}

TEST_F(MainWindowTest, LeavingTheLoginEndsWithoutWritingAnything) {
  // The exit button of the login window ends the run, and the close after it leaves the catalogue
  // file byte for byte as before.
  WriteCatalogue({"甲"}, 1, "pw");
  const std::string before = ReadFile(CatalogueFile());
  Frame();
  ScriptedPrompts prompts;
  prompts.ExpectExec("TLogonFrm", [](ModalDialog& m) {
    TLogonFrm* logon = DialogOf<TLogonFrm>(m);
    logon->bbtn_Exit->click();
    return ModalResult(*logon);
  });
  Frame().FormActivate();
  Frame().close();
  EXPECT_EQ(ReadFile(CatalogueFile()), before);
}

TEST_F(MainWindowTest, TheLedgerOpensTheChosenLibraryInAWorkspace) {
  WriteCatalogue({"甲", "乙"});
  Frame();
  ScriptedPrompts prompts;
  // Row 2 is 乙, and the ledger's open command makes it the current library in one workspace
  // window.
  prompts.ExpectExec("TGcTzFrm", LedgerDoes(&TGcTzFrm::fcOutlookBar1OutlookList1Items0Click, 2));
  Frame().OpentbtClick();
  ASSERT_NE(App().TxtFrm, nullptr);
  ASSERT_NE(App().CurLib, nullptr);
  EXPECT_EQ(App().CurLib->Name(), "乙");
  EXPECT_EQ(Frame().MdiArea->subWindowList().size(), 1);
  // Closing clears the workspace and writes the catalogue back in its original order.
  Frame().close();
  EXPECT_EQ(App().TxtFrm, nullptr);
  EXPECT_EQ(NamesInFile(CatalogueFile()), (std::vector<std::string>{"甲", "乙"}));
}

TEST_F(MainWindowTest, NewLibraryOpensAtOnceWithoutTheLedger) {
  WriteCatalogue({"甲"});
  Frame();
  ScriptedPrompts prompts;
  // The new-library dialog gets a name and OK; the library opens at once in a workspace, the mode
  // becomes Nothing so activation brings no ledger, and the new name heads the catalogue.
  prompts.ExpectExec("TNewGcFrm", [](ModalDialog& m) {
    TNewGcFrm* dialog = DialogOf<TNewGcFrm>(m);
    dialog->GcMcLedt->setText("新库");
    dialog->bbtnOk->click();
    return ModalResult(*dialog);
  });
  Frame().ToolButton("Newtbt")->click();
  EXPECT_EQ(App().ActivateMode, Activation::Nothing);
  ASSERT_NE(App().CurLib, nullptr);
  EXPECT_EQ(App().CurLib->Name(), "新库");
  EXPECT_NE(App().TxtFrm, nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"新库", "甲"}));
  Frame().close();
}

TEST_F(MainWindowTest, NewLibraryCancelledChangesNothing) {
  // Even cancelled, the command leaves the mode at Nothing, so no ledger follows, and no workspace
  // or library is made.
  Frame();
  ScriptedPrompts prompts;
  prompts.ExpectExec("TNewGcFrm", Cancel());
  Frame().MenuItem("NewN")->trigger();
  EXPECT_EQ(App().ActivateMode, Activation::Nothing);
  EXPECT_EQ(App().TxtFrm, nullptr);
  EXPECT_EQ(App().CurLib, nullptr);
}

// Every exit: the workspace closes (saving when flagged), the catalogue is written
// (it already was when its entry was made) and the state released.
TEST_F(MainWindowTest, EveryExitClosesTheWorkspaceThenWritesTheCatalogue) {
  // One way of leaving: its label, how it is made, and whether the open library is saved.
  struct Exit {
    const char* what;
    std::function<void(TMainFrm&, ScriptedPrompts&)> run;
    bool saves;
  };
  const std::vector<Exit> exits = {
      {"close box", [](TMainFrm& f, ScriptedPrompts&) { f.close(); }, true},
      {"存盘退出", [](TMainFrm& f, ScriptedPrompts&) { f.MenuItem("mmSaveExit")->trigger(); }, true},
      {"不存盘退出", [](TMainFrm& f, ScriptedPrompts&) { f.MenuItem("mm_NotSaveExit")->trigger(); }, false},
      {"退出",
       [](TMainFrm& f, ScriptedPrompts& p) {
         // The confirmation is answered Ok, and it has to offer both Ok and Cancel.
         p.ExpectMessage("你确定要离开嘛?", MsgAnswer::Ok);
         f.ToolButton("tbExit")->click();
         EXPECT_EQ(p.last().buttons, MsgButtons::OkCancel);
       },
       true},
  };
  for (const Exit& exit : exits) {
    SCOPED_TRACE(exit.what);
    // Each round starts from a reset state; AppDir is set again before the new window is built,
    // and the old catalogue file is removed so only this round's writes show.
    App().Reset();
    App().AppDir = AppDir();
    fs::remove(CatalogueFile());
    MakeLibraryFiles("新");
    frame_ = std::make_unique<TMainFrm>(AppDir());
    FakeWorkspace workspace;
    App().TxtFrm = &workspace;
    // catalogueAtClose records the catalogue file's names when the workspace closes, so it shows
    // the write happened when the entry was added, before the exit.
    AddEntry("新");
    App().CurLib = InMemoryLibrary("新");
    App().SaveOnClose = true;  // set by the workspace at its creation

    ScriptedPrompts prompts;
    exit.run(*frame_, prompts);
    EXPECT_EQ(workspace.closeCalls, 1);
    EXPECT_EQ(workspace.catalogueAtClose, std::vector<std::string>{"新"}) << "written when it was listed";
    EXPECT_EQ(NamesInFile(CatalogueFile()), std::vector<std::string>{"新"});
    TCodeList library;
    ASSERT_TRUE(LoadFile(library, LibraryFile("新"), false));
    // A saving exit leaves the in-memory library's one record in its file; 不存盘退出 leaves none.
    EXPECT_EQ(library.Count(), exit.saves ? 1 : 0);
    EXPECT_EQ(App().GcList, nullptr);
    EXPECT_EQ(App().CurLib, nullptr);
    // The window is destroyed before the next round builds its own.
    frame_.reset();
  }
}

TEST_F(MainWindowTest, AFailedCatalogueWriteAtCloseIsToldWithThePath) {
  Frame();
  // A non-empty folder at the catalogue path makes the write fail, and the message has to contain
  // that path.
  fs::create_directories(CatalogueFile() + "/x");  // a folder where the catalogue goes
  ScriptedPrompts prompts;
  prompts.ExpectMessage(CatalogueFile());
  Frame().close();
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  // The state is released even though the write failed.
  EXPECT_EQ(App().GcList, nullptr);
}

TEST_F(MainWindowTest, ExitCancelledLeavesEverythingAsItWas) {
  TMainFrm& frame = Frame();
  ScriptedPrompts prompts;
  // Cancel at the confirmation keeps the catalogue loaded, and no catalogue file is written.
  prompts.ExpectMessage("你确定要离开嘛?", MsgAnswer::Cancel);
  frame.ToolButton("tbExit")->click();
  EXPECT_NE(App().GcList, nullptr);
  EXPECT_FALSE(fs::exists(CatalogueFile()));
}

TEST_F(MainWindowTest, QuitFromTheLedgerWritesTheCatalogueOnce) {
  WriteCatalogue({"甲", "乙"});
  Frame();
  ScriptedPrompts prompts;
  prompts.ExpectExec("TGcTzFrm", [](ModalDialog& m) {
    TGcTzFrm* ledger = DialogOf<TGcTzFrm>(m);
    // Row 2 (乙) is moved up, giving 乙 then 甲, and then the ledger's quit command runs; the
    // catalogue is written in that order and released.
    ledger->sgFileList->SelectRow(2);
    ledger->sbUpClick();
    ledger->fcOutlookBar1OutlookList1Items7Click();
    return ModalResult(*ledger);
  });
  Frame().OpentbtClick();
  EXPECT_EQ(NamesInFile(CatalogueFile()), (std::vector<std::string>{"乙", "甲"}));
  EXPECT_EQ(App().GcList, nullptr);
  Frame().close();  // the program is ending: nothing more is written or asked
  EXPECT_EQ(NamesInFile(CatalogueFile()), (std::vector<std::string>{"乙", "甲"}));
}

TEST_F(MainWindowTest, HintsShowInTheSecondPanel) {
  TMainFrm& frame = Frame();
  // A status tip event on a tool button puts its text in panel 1; an empty tip brings back the
  // HomePageAddress() text.
  QStatusTipEvent hover("新增文件夹");
  QApplication::sendEvent(frame.ToolButton("tbAddNode"), &hover);
  EXPECT_EQ(frame.StatusPanel1->text().toStdString(), "新增文件夹");
  QStatusTipEvent leave("");
  QApplication::sendEvent(frame.ToolButton("tbAddNode"), &leave);
  EXPECT_EQ(frame.StatusPanel1->text().toStdString(), HomePageAddress());
  // Panel 0's text and width are set directly through SetStatusText and SetStatusPanelWidth.
  frame.SetStatusText(0, "甲");
  frame.SetStatusPanelWidth(0, 283);
  EXPECT_EQ(frame.StatusPanel0->text().toStdString(), "甲");
  EXPECT_EQ(frame.StatusPanel0->width(), 283);
}

TEST_F(MainWindowTest, TheSearchPanelTakesALinkUntilItsTextIsSetAgain) {
  TMainFrm& frame = Frame();
  int clicks = 0;
  // The link text is escaped, so <x> shows as text, then wrapped in an anchor to # and shown as
  // rich text; activating the link calls the callback.
  frame.SetStatusLink(MainFrame::kSearchPanel, "搜索索引：2 个文档无法读取 <x>", [&clicks] { ++clicks; });
  EXPECT_FALSE(frame.StatusPanel3->isHidden());
  EXPECT_EQ(frame.StatusPanel3->textFormat(), Qt::RichText);
  EXPECT_EQ(frame.StatusPanel3->text().toStdString(), "<a href=\"#\">搜索索引：2 个文档无法读取 &lt;x&gt;</a>");
  emit frame.StatusPanel3->linkActivated("#");
  EXPECT_EQ(clicks, 1);

  // Setting plain text switches the format back and drops the callback, so a later activation
  // leaves clicks at 1; an empty text hides the panel.
  frame.SetStatusText(MainFrame::kSearchPanel, "搜索索引 3/9");
  EXPECT_EQ(frame.StatusPanel3->textFormat(), Qt::PlainText);
  EXPECT_EQ(frame.StatusPanel3->text().toStdString(), "搜索索引 3/9");
  emit frame.StatusPanel3->linkActivated("#");
  EXPECT_EQ(clicks, 1);
  frame.SetStatusText(MainFrame::kSearchPanel, "");
  EXPECT_TRUE(frame.StatusPanel3->isHidden());
}

TEST_F(MainWindowTest, CommandsOfOtherWindowsAreReached) {
  TMainFrm& frame = Frame();
  ScriptedPrompts prompts;
  // Each command is checked by the window or shell call it opens: the password and about windows,
  // the about window again from ToolButton18, and the HomePageAddress() and MailAddress() values
  // handed to the shell.
  prompts.ExpectExec("TModiPwdFrm", Cancel());
  frame.MenuItem("mmPwdSet")->trigger();
  prompts.ExpectExec("TAboutFrm", Cancel());
  frame.MenuItem("mm_About")->trigger();
  prompts.ExpectExec("TAboutFrm", Cancel());
  frame.ToolButton("ToolButton18")->click();
  prompts.ExpectShell(HomePageAddress());
  frame.MenuItem("mm_OnLine")->trigger();
  prompts.ExpectShell(MailAddress());
  frame.MenuItem("mm_mailMe")->trigger();
  frame.MenuItem("mm_OperateSet")->trigger();  // no settings file: nothing
}

TEST_F(MainWindowTest, SettingsReloadTheOpenWorkspaceAfterOk) {
  // The settings file exists before the window is built, so mm_OperateSet opens its dialog here.
  WriteFile(SettingsFile(), "[Config]\nAutoSaveTime=0\nIsDelOrgNode=1\n");
  TMainFrm& frame = Frame();
  FakeWorkspace workspace;
  App().TxtFrm = &workspace;
  ScriptedPrompts prompts;
  prompts.ExpectExec("TOperateSetFrm", Cancel());
  prompts.ExpectExec("TOperateSetFrm", [](ModalDialog&) { return kModalOk; });
  frame.MenuItem("mm_OperateSet")->trigger();
  // A cancelled settings dialog leaves the workspace's config alone; OK makes it reload once.
  EXPECT_EQ(workspace.loadConfigCalls, 0);
  frame.MenuItem("mm_OperateSet")->trigger();
  EXPECT_EQ(workspace.loadConfigCalls, 1);
  App().TxtFrm = nullptr;
}

}  // namespace
