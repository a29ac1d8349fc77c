// Command routing between the real main window and the real workspace window: every
// forwarded menu item and tool button must reach the workspace item of the same
// command, honour its enabled state, and the main window's shortcuts must stay
// unambiguous once a workspace is open. The fake-workspace cases live beside the
// main window's own tests.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <map>
#include <set>

#include "library/check.h"
#include "library/nodeops.h"
#include "library/recyclebin.h"
#include "mainwindow/mainwindow.h"
#include "platform/inifile.h"
#include "sampletree.h"
#include "scriptedprompts.h"
#include "shell/cataloguegrid.h"
#include "shell/modal.h"
#include "shelltestsupport.h"
#include "store/storefile.h"
#include "workspace/fspicker.h"
#include "workspace/openworkspace.h"
#include "workspace/operateset.h"
#include "workspace/treenodes.h"
#include "workspace/workspacewindow.h"

namespace {

// Answers every question with "no", "cancel" or nothing, and records it: the
// routing cases only need the commands to run and stop.
class DecliningPrompts : public Prompts {
 public:
  DecliningPrompts() : previous_(&GetPrompts()) { SetPrompts(this); }
  ~DecliningPrompts() override { SetPrompts(previous_); }
  MsgAnswer Message(const MessageBoxRequest& r) override {
    asked.push_back(r.text);
    return r.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
  }
  int Choose(const ChoiceRequest& r) override {
    asked.push_back(r.text);
    return r.escapeButton;
  }
  std::string InputBox(const std::string&, const std::string& prompt, const std::string& def) override {
    asked.push_back(prompt);
    return def;
  }
  std::optional<std::string> OpenFile(const FileDialogRequest&) override { return Asked("open"), std::nullopt; }
  std::vector<std::string> OpenFiles(const FileDialogRequest&) override {
    Asked("openmany");
    return {};
  }
  std::optional<std::string> SaveFile(const FileDialogRequest&) override { return Asked("save"), std::nullopt; }
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override {
    return Asked("folder"), std::nullopt;
  }
  int Exec(ModalDialog& dialog) override { return Asked(dialog.DialogName()), kModalCancel; }
  bool ShellOpen(const std::string& target) override { return Asked(target), false; }
  bool OpenDocument(const std::string& file, const std::string&) override { return Asked(file), false; }

  std::vector<std::string> asked;

 private:
  void Asked(const std::string& what) { asked.push_back(what); }
  Prompts* previous_;
};

namespace fs = std::filesystem;

// The names of a folder's files, its hidden ones (the bin) left out.
std::set<std::string> FilesOf(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string()[0] != '.') names.insert(entry.path().filename().string());
  return names;
}

// Every command item of the workspace's two context menus.
const char* const kWorkspaceItems[] = {
    "N_AddNode",      "N_InsertNode",    "N_AddTxt",   "N_InsertDoc",    "N_BatchImp",
    "N_ExpNowDoc",    "N_ExpFolder",     "N_ExpAll",   "N_NewBlankWord", "N_NewBlankXLS",
    "N_InsBlankWord", "N_InsBlankExcel", "N_EditName", "N_ModiDoc",      "N_Copy",
    "N_Paste",        "N_DleNode",       "N_MoveUp",   "N_MoveDown",     "N_FullExpand",
    "mm_OneLevel",    "N_FullCollapse",  "N_OpenFS",   "N_CloseFS",      "N_Versions",
};

class RoutingTest : public AppFolderTest {
 protected:
  void SetUp() override {
    AppFolderTest::SetUp();
    frame_ = std::make_unique<TMainFrm>(AppDir());
    MakeLibraryFiles("甲");
  }
  void TearDown() override {
    frame_.reset();
    AppFolderTest::TearDown();
  }

  TMainFrm& Frame() { return *frame_; }

  // Opens library 甲 holding folder 财务 with the Word document 合同 (id 1), as the
  // ledger leaves it, in a workspace window of the main window; selects 合同.
  TTxtFrm& OpenLibrary() {
    AddEntry("甲");
    auto list = std::make_unique<TCodeList>();
    PlantTree(*list, "财务(合同:1)");
    list->AttOb = std::make_unique<TAttOb>();
    list->GetAttOb()->ID = 2;
    App().CurLib = std::make_unique<Library>("甲", DataDir(), std::move(list));
    WriteFile(LibraryFolder("甲") + "合同_1.doc", "contract");
    OpenWorkspaceWindow(Frame().MdiArea);
    auto* frm = dynamic_cast<TTxtFrm*>(App().TxtFrm);
    EXPECT_NE(frm, nullptr);
    Select({"财务", "合同"});
    return *frm;
  }

  TTxtFrm& Workspace() { return *dynamic_cast<TTxtFrm*>(App().TxtFrm); }

  // The names of folder 财务's records.
  static std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    const tvrlist* list = App().CurLib->Records().GetObject(0)->ChildList.get();
    for (int i = 0; list && i < list->Count(); ++i) names.push_back(list->ObAt(i)->Mc);
    return names;
  }

  // Selects the node at the path of captions below the root ({} for the root).
  void Select(const std::vector<std::string>& path) {
    TMyTreeNode* node = Workspace().findChild<TMyTreeView*>("MTV")->Items().Item(0);
    for (const std::string& caption : path) {
      node->SetExpanded(true);
      TMyTreeNode* next = nullptr;
      for (int i = 0; i < node->Count() && !next; ++i)
        if (node->Item(i)->Text() == caption) next = node->Item(i);
      ASSERT_NE(next, nullptr) << caption;
      node = next;
    }
    node->SetSelected(true);
  }

  // Records which workspace items fire.
  void WatchWorkspaceItems() {
    fired_.clear();
    for (const char* name : kWorkspaceItems) {
      QAction* item = Workspace().Item(name);
      EXPECT_NE(item, nullptr) << name;
      if (item) QObject::connect(item, &QAction::triggered, item, [this, name] { fired_.push_back(name); });
    }
  }

  std::vector<std::string> fired_;
  std::unique_ptr<TMainFrm> frame_;
};

TEST_F(RoutingTest, UnsavedChangesShowInTheTitleAndAreAskedForBeforeQuittingWithoutSaving) {
  Frame().show();
  OpenLibrary();
  const auto title = [this] { return Frame().windowTitle().toStdString(); };
  EXPECT_EQ(title(), "Pellico VV4.2 - [甲]");
  ScriptedPrompts prompts;
  Select({"财务"});
  prompts.ExpectInput("请输入文件夹名称", "新");
  EXPECT_TRUE(Workspace().TriggerItem("N_AddNode"));
  EXPECT_EQ(title(), "Pellico VV4.2 - [甲 *]");
  prompts.ExpectMessage("信息库「甲」有未保存的修改，确定不保存就退出吗？", MsgAnswer::No);
  Frame().mm_NotSaveExitClick();
  EXPECT_EQ(prompts.last().defaultAnswer, MsgAnswer::No);
  ASSERT_NE(App().TxtFrm, nullptr) << "No keeps the program and the library";
  EXPECT_TRUE(App().CurLib->Modified());
  // A save clears the mark; then quitting without saving asks nothing.
  Frame().tbSaveClick();
  EXPECT_EQ(title(), "Pellico VV4.2 - [甲]");
  const std::string saved = ReadFile(LibraryFile("甲"));
  Frame().mm_NotSaveExitClick();
  EXPECT_EQ(App().TxtFrm, nullptr);
  EXPECT_EQ(ReadFile(LibraryFile("甲")), saved);
}

TEST_F(RoutingTest, QuittingWithoutSavingAfterYesDropsTheChanges) {
  OpenLibrary();
  const std::string before = ReadFile(LibraryFile("甲"));
  ScriptedPrompts prompts;
  Select({"财务"});
  prompts.ExpectInput("请输入文件夹名称", "新");
  EXPECT_TRUE(Workspace().TriggerItem("N_AddNode"));
  prompts.ExpectMessage("有未保存的修改", MsgAnswer::Yes);
  Frame().mm_NotSaveExitClick();
  EXPECT_EQ(App().TxtFrm, nullptr);
  EXPECT_EQ(ReadFile(LibraryFile("甲")), before);
}

// Every way of leaving changes unsaved puts the document folder back to match the
// saved library: each record's file is there again, nothing is left over, and a
// bin emptied since the save gives back what the saved tree still needs.
TEST_F(RoutingTest, LeavingChangesUnsavedPutsTheDocumentFilesBackToTheSavedTree) {
  struct Change {
    const char* what;
    bool deleteBeforeSave;  // 合同 in the bin when the library is saved
    std::function<void(Library&, const std::string&)> run;
  };
  const auto contracts = [](Library& lib) -> tvrlist& { return *lib.Records().GetObject(0)->ChildList; };
  const std::vector<Change> changes = {
      {"rename", false,
       [&](Library& lib, const std::string&) {
         RenameNode(lib, dynamic_cast<TCodeOb&>(*contracts(lib).ObAt(0)), "协议");
       }},
      {"delete", false, [&](Library& lib, const std::string&) { DeleteNode(lib, contracts(lib), 0); }},
      {"import", false,
       [&](Library& lib, const std::string& outside) {
         ImportDocument(lib, lib.Records().GetObject(0), outside + "报告.pdf");
       }},
      {"restore", true, [](Library& lib, const std::string&) { RestoreFromBin(lib, ListBin(lib).at(0).id); }},
      {"empty bin", false,
       [&](Library& lib, const std::string&) {
         DeleteNode(lib, contracts(lib), 0);
         EmptyBin(lib);
       }},
  };
  // Rewritten as it was: a file another program wrote, so that a save asks.
  const auto touchLibraryFile = [this] {
    WriteFile(LibraryFile("甲") + ".new", ReadFile(LibraryFile("甲")));
    fs::rename(LibraryFile("甲") + ".new", LibraryFile("甲"));
  };
  struct Leave {
    const char* what;
    std::function<void(ScriptedPrompts&)> run;
  };
  const std::vector<Leave> leaves = {
      {"不存盘退出",
       [this](ScriptedPrompts& p) {
         p.ExpectMessage("有未保存的修改", MsgAnswer::Yes);
         Frame().mm_NotSaveExitClick();
       }},
      {"重新载入",
       [&](ScriptedPrompts& p) {
         touchLibraryFile();
         p.ExpectChoice("已被其他程序修改", "重新载入");
         Frame().tbSaveClick();
       }},
      {"另存为副本",
       [&](ScriptedPrompts& p) {
         touchLibraryFile();
         p.ExpectChoice("已被其他程序修改", "另存为副本");
         Frame().tbSaveClick();
       }},
      {"closing the workspace unsaved",
       [](ScriptedPrompts&) {
         App().SaveOnClose = false;
         App().TxtFrm->CloseWorkspace();
       }},
  };
  WriteFile(Outside() + "报告.pdf", "report");
  for (const Change& change : changes) {
    for (const Leave& leave : leaves) {
      SCOPED_TRACE(std::string(change.what) + ", then " + leave.what);
      fs::remove_all(AppDir() + kDataFolder);
      AppFolderTest::SetUp();
      frame_ = std::make_unique<TMainFrm>(AppDir());
      OpenLibrary();
      ScriptedPrompts prompts;
      if (change.deleteBeforeSave) DeleteNode(*App().CurLib, contracts(*App().CurLib), 0);
      Frame().tbSaveClick();
      const std::set<std::string> savedFiles = FilesOf(LibraryFolder("甲"));
      change.run(*App().CurLib, Outside());
      leave.run(prompts);

      std::unique_ptr<Library> saved = Library::Load("甲", DataDir(), false);
      ASSERT_NE(saved, nullptr);
      const CheckReport report = CheckLibrary(*saved);
      EXPECT_TRUE(report.Sound()) << report.missing.size() << " missing, " << report.orphans.size() << " orphans";
      EXPECT_EQ(FilesOf(LibraryFolder("甲")), savedFiles);
      EXPECT_EQ(ListBin(*saved).size(), change.deleteBeforeSave ? 1u : 0u);
      saved.reset();
      frame_.reset();
      App().Reset();
    }
  }
}

TEST_F(RoutingTest, EveryForwardedItemFiresTheWorkspaceItemOfItsCommand) {
  OpenLibrary();
  WatchWorkspaceItems();
  DecliningPrompts prompts;
  for (const Route& route : kMenuRoutes) {
    Select({"财务", "合同"});
    fired_.clear();
    QAction* item = Frame().MenuItem(route.from);
    ASSERT_NE(item, nullptr) << route.from;
    item->trigger();
    EXPECT_EQ(fired_, std::vector<std::string>{route.to}) << route.from;
  }
  for (const Route& route : kToolRoutes) {
    Select({"财务", "合同"});
    fired_.clear();
    QToolButton* button = Frame().ToolButton(route.from);
    ASSERT_NE(button, nullptr) << route.from;
    button->click();
    EXPECT_EQ(fired_, std::vector<std::string>{route.to}) << route.from;
  }
}

TEST_F(RoutingTest, WithoutAWorkspaceNothingIsAskedAndNothingChanges) {
  ScriptedPrompts prompts;  // any question fails the test
  for (const Route& route : kMenuRoutes) Frame().MenuItem(route.from)->trigger();
  for (const Route& route : kToolRoutes) Frame().ToolButton(route.from)->click();
  Frame().MenuItem("mm_CloseFS")->trigger();
  EXPECT_EQ(App().TxtFrm, nullptr);
  EXPECT_EQ(App().CurLib, nullptr);
}

TEST_F(RoutingTest, PasteDoesNothingUntilSomethingWasCopied) {
  TTxtFrm& frm = OpenLibrary();
  WatchWorkspaceItems();
  ScriptedPrompts prompts;  // a paste without a clipboard asks nothing
  Select({"财务"});
  Frame().MenuItem("mm_Paste")->trigger();
  EXPECT_TRUE(fired_.empty());
  EXPECT_FALSE(frm.IsItemEnabled("N_Paste"));
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"合同"});

  Select({"财务", "合同"});
  Frame().MenuItem("mm_Copy")->trigger();
  EXPECT_TRUE(frm.IsItemEnabled("N_Paste"));
  Select({"财务"});
  Frame().MenuItem("mm_Paste")->trigger();
  EXPECT_EQ(fired_, (std::vector<std::string>{"N_Copy", "N_Paste"}));
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"合同", "合同"}));
  EXPECT_EQ(ReadFile(LibraryFolder("甲") + "合同_2.doc"), "contract");
}

TEST_F(RoutingTest, ShortcutsStayUnambiguousWithAWorkspaceOpen) {
  OpenLibrary();
  // Every action a key can reach in the main window: its menus, the workspace
  // child and that child's own system menu.
  std::map<std::string, std::vector<std::string>> owners;
  for (QAction* action : Frame().findChildren<QAction*>()) {
    if (action->shortcutContext() == Qt::WidgetShortcut) continue;
    for (const QKeySequence& key : action->shortcuts())
      owners[key.toString().toStdString()].push_back(action->objectName().toStdString() + " " +
                                                     action->text().toStdString());
  }
  for (const char* key : {"Ctrl+F", "Ctrl+I", "Ctrl+W", "Ctrl+J", "Ctrl+R", "Ctrl+D", "Ctrl+S", "Ctrl+Q", "Ctrl+N",
                          "Ctrl+Y", "F1", "Ctrl+O", "Ctrl+E"})
    EXPECT_EQ(owners[key].size(), 1u) << key;
  for (const auto& [key, actions] : owners) {
    EXPECT_EQ(actions.size(), 1u) << key << " is claimed by " << actions.size() << " actions";
  }
}

// 关闭信息库 is there exactly while a library is open, and closes it from the menu bar.
TEST_F(RoutingTest, CloseLibraryFromTheMenuBarClosesTheWorkspace) {
  QAction* close = Frame().MenuItem("mm_CloseLibrary");
  EXPECT_FALSE(close->isEnabled());
  OpenLibrary();
  ASSERT_TRUE(close->isEnabled());
  ScriptedPrompts prompts;  // nothing changed: nothing is asked
  close->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(App().TxtFrm, nullptr);
  EXPECT_EQ(App().CurLib, nullptr);
  EXPECT_FALSE(close->isEnabled());
}

// The menu bar's "关闭附属信息库" follows the workspace's own item: enabled exactly
// while a workspace is open and has a secondary library to close.
TEST_F(RoutingTest, CloseSecondaryIsEnabledExactlyWhileTheWorkspaceCanCloseOne) {
  QAction* closeFs = Frame().MenuItem("mm_CloseFS");
  auto openSecondary = [this] {
    ScriptedPrompts prompts;
    prompts.ExpectExec("TFsGcFrm", [](ModalDialog& m) {
      auto* picker = DialogOf<TFsGcFrm>(m);
      EXPECT_NE(picker, nullptr);
      picker->FormShow();
      picker->FsFileList->SelectRow(1);
      picker->openBit->click();
      return ModalResult(*picker);
    });
    Frame().MenuItem("mm_OpenFS")->trigger();
  };
  for (int round = 0; round < 2; ++round) {
    TTxtFrm& frm = OpenLibrary();
    EXPECT_FALSE(closeFs->isEnabled()) << round;
    openSecondary();
    ASSERT_NE(frm.SecondaryLibrary(), nullptr);
    EXPECT_TRUE(closeFs->isEnabled());
    closeFs->trigger();
    EXPECT_EQ(frm.SecondaryLibrary(), nullptr);
    EXPECT_EQ(frm.findChild<TMyTreeView*>("TvMB")->Items().Count(), 0);
    EXPECT_FALSE(closeFs->isEnabled());
    openSecondary();
    EXPECT_TRUE(closeFs->isEnabled());
    App().TxtFrm->CloseWorkspace();  // goes with its secondary library open
    ASSERT_EQ(App().TxtFrm, nullptr);
    EXPECT_FALSE(closeFs->isEnabled());
    // So do the other items that need a library.
    for (const char* item : {"mm_CloseLibrary", "mm_RecycleBin", "mm_CheckLibrary", "mm_LibraryHistory",
                             "mm_SyncConflicts", "mm_Versions"})
      EXPECT_FALSE(Frame().MenuItem(item)->isEnabled()) << item;
    ListOnly({});  // the next round enters 甲 again
  }
}

TEST_F(RoutingTest, LibrarySettingsWithoutAWorkspaceAreStoredForTheNextOne) {
  {
    ScriptedPrompts prompts;  // no settings file: nothing is shown
    Frame().MenuItem("mm_OperateSet")->trigger();
  }
  WriteFile(SettingsFile(), "[Config]\nAutoSaveTime=0\nIsDelOrgNode=1\n");
  ScriptedPrompts prompts;
  prompts.ExpectExec("TOperateSetFrm", [](ModalDialog& m) {
    auto* dialog = DialogOf<TOperateSetFrm>(m);
    EXPECT_NE(dialog, nullptr);
    dialog->edtSaveTime->setValue(7);
    dialog->bbtnOk->click();
    return ModalResult(*dialog);
  });
  Frame().MenuItem("mm_OperateSet")->trigger();
  IniFile ini;
  ASSERT_TRUE(ini.Load(SettingsFile()));
  EXPECT_EQ(ini.GetInt("Config", "AutoSaveTime", -1), 7);
  // The next workspace reads it.
  TTxtFrm& frm = OpenLibrary();
  EXPECT_TRUE(frm.findChild<QTimer*>("TimerBak")->isActive());
  EXPECT_EQ(frm.findChild<QTimer*>("TimerBak")->interval(), 7 * 60000);
}

TEST_F(RoutingTest, LibrarySettingsRestartTheOpenWorkspacesBackup) {
  WriteFile(SettingsFile(), "[Config]\nAutoSaveTime=0\n");
  TTxtFrm& frm = OpenLibrary();
  EXPECT_FALSE(frm.findChild<QTimer*>("TimerBak")->isActive());
  ScriptedPrompts prompts;
  auto answer = [](int minutes, bool ok) {
    return [minutes, ok](ModalDialog& m) {
      auto* dialog = DialogOf<TOperateSetFrm>(m);
      EXPECT_NE(dialog, nullptr);
      dialog->edtSaveTime->setValue(minutes);
      (ok ? dialog->bbtnOk : dialog->bbtn_Exit)->click();
      return ModalResult(*dialog);
    };
  };
  prompts.ExpectExec("TOperateSetFrm", answer(3, false));
  Frame().MenuItem("mm_OperateSet")->trigger();
  EXPECT_FALSE(frm.findChild<QTimer*>("TimerBak")->isActive());
  prompts.ExpectExec("TOperateSetFrm", answer(5, true));
  Frame().MenuItem("mm_OperateSet")->trigger();
  EXPECT_TRUE(frm.findChild<QTimer*>("TimerBak")->isActive());
  EXPECT_EQ(frm.findChild<QTimer*>("TimerBak")->interval(), 5 * 60000);
}

TEST_F(RoutingTest, TheAboutAndUpdateButtonsReachTheirCommands) {
  ScriptedPrompts prompts;
  prompts.ExpectExec("TAboutFrm", [](ModalDialog&) { return kModalOk; });
  Frame().ToolButton("ToolButton18")->click();
  // The update server is out of reach: the check says so.
  WriteFile(SettingsFile(), "[Update]\nServer=http://127.0.0.1:9\n");
  prompts.ExpectMessage("无法连接升级服务器");
  Frame().ToolButton("ToolButton21")->click();
  EXPECT_TRUE(prompts.Done());
}

}  // namespace
