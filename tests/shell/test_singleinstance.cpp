// One Varnel per application folder: a later start on the folder brings the running
// one to the front and ends without writing anything; a lock left by an ended process
// is taken over; a folder held on another machine may be opened read-only, and then
// nothing that would change a library can be chosen and nothing is written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QToolButton>
#include <filesystem>
#include <map>

#include "catalogue/ledger.h"
#include "mainwindow/mainwindow.h"
#include "platform/filestamp.h"
#include "platform/folderlock.h"
#include "scriptedprompts.h"
#include "shell/singleinstance.h"
#include "shelltestsupport.h"
#include "workspace/treenodes.h"
#include "workspace/workspacewindow.h"

namespace fs = std::filesystem;

namespace {

std::string LockText(const LockHolder& holder) {
  return "host=" + holder.host + "\npid=" + std::to_string(holder.pid) + "\nstarted=" + std::to_string(holder.started) +
         "\nsince=" + std::to_string(holder.since) + "\n";
}

long EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// Every file below the folder with its stamp: what a start must leave as it was.
std::map<std::string, FileStamp> Snapshot(const std::string& folder) {
  std::map<std::string, FileStamp> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    files[entry.path().string()] = StampOf(entry.path().string());
  return files;
}

class SingleInstanceTest : public AppFolderTest {
 protected:
  std::string LockFile() const { return AppDir() + kLockFileName; }
};

TEST_F(SingleInstanceTest, StartsOnTheFolderAsItsLockAllows) {
  const std::string otherHost = LockText({"办公室电脑", 4242, 17});
  struct Case {
    const char* what;
    std::string lock;    // empty: no lock file
    const char* answer;  // the button chosen when asked, null when nothing is asked
    bool starts;
    bool readOnly;
    bool locksTheFolder;
  } cases[] = {
      {"nobody holds the folder", "", nullptr, true, false, true},
      {"a lock left by an ended process of this host", LockText({ThisHost(), EndedProcess(), 0}), nullptr, true, false,
       true},
      {"held on another machine, opened read-only", otherHost, "只读打开", true, true, false},
      {"held on another machine, left", otherHost, "退出", false, false, false},
      {"held on another machine, taken over", otherHost, "接管", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(LockFile());
    App().ReadOnly = false;
    if (!c.lock.empty()) WriteFile(LockFile(), c.lock);
    ScriptedPrompts prompts;
    if (c.answer) prompts.ExpectChoice("信息库正在被 办公室电脑 上的程序使用", c.answer);
    SingleInstance instance(AppDir());
    EXPECT_EQ(StartOnFolder(instance), c.starts);
    EXPECT_EQ(App().ReadOnly, c.readOnly);
    if (c.answer) {
      EXPECT_EQ(prompts.last().choices, (std::vector<std::string>{"只读打开", "接管", "退出"}));
    }
    EXPECT_EQ(ReadFile(LockFile()), c.locksTheFolder ? LockText(ThisProcess()) : c.lock);
  }
}

TEST_F(SingleInstanceTest, TheHolderIsNamedWithItsHostAndSinceWhen) {
  EXPECT_EQ(HolderText({"办公室电脑", 4242, 17, 0}), "办公室电脑 上的程序");
  EXPECT_EQ(HolderText({"", 0, 0, 0}), "未知主机 上的程序");
  const long long since = 1765881000;
  const std::string date = QDateTime::fromSecsSinceEpoch(since).toString("yyyy-MM-dd HH:mm").toStdString();
  EXPECT_EQ(HolderText({"办公室电脑", 4242, 17, since}), "办公室电脑 上的程序（自 " + date + " 起）");
}

// A synchroniser brings another machine's lock while this program holds the folder.
TEST_F(SingleInstanceTest, ALockArrivingFromAnotherMachineIsTakenOverOrMakesThisProgramReadOnly) {
  for (const char* answer : {"改为只读", "接管"}) {
    SCOPED_TRACE(answer);
    fs::remove(LockFile());
    App().ReadOnly = false;
    ListOnly({"甲", "乙"});
    FakeWorkspace workspace;
    App().TxtFrm = &workspace;
    App().CurLib = InMemoryLibrary("甲");
    SingleInstance instance(AppDir());
    ASSERT_TRUE(StartOnFolder(instance));
    EXPECT_EQ(instance.OtherHolder(), std::nullopt);
    const LockHolder elsewhere{"家里电脑", 4242, 17, 1765881000};
    WriteFile(LockFile(), LockText(elsewhere));
    ASSERT_EQ(instance.OtherHolder(), elsewhere);
    ScriptedPrompts prompts;
    prompts.ExpectChoice("信息库已被 家里电脑 上的程序（自 ", answer);
    LockArrivedFromElsewhere(instance, elsewhere);
    const bool readOnly = std::string(answer) == "改为只读";
    EXPECT_EQ(App().ReadOnly, readOnly);
    EXPECT_EQ(App().CurLib->ReadOnly(), readOnly);
    EXPECT_EQ(workspace.readOnlyShown, readOnly ? 1 : 0);
    EXPECT_EQ(ReadFile(LockFile()), readOnly ? LockText(elsewhere) : LockText(ThisProcess()));
    // A read-only program writes no catalogue; one that took the folder over does.
    fs::remove(CatalogueFile());
    App().GcList->MoveDown(0);
    EXPECT_EQ(fs::exists(CatalogueFile()), !readOnly);
    App().TxtFrm = nullptr;
    App().CurLib.reset();
  }
}

TEST_F(SingleInstanceTest, ASecondStartOnTheFolderBringsTheFirstToTheFrontAndEnds) {
  SingleInstance first(AppDir());
  ASSERT_TRUE(StartOnFolder(first));
  int cameToFront = 0;
  first.Serve([&cameToFront] { ++cameToFront; });
  // A Varnel of another folder is no second start.
  SingleInstance elsewhere(Outside());
  ASSERT_TRUE(StartOnFolder(elsewhere));
  const auto before = Snapshot(AppDir());
  // Started by its own name, or through a link to it.
  const std::string link = Outside() + "link";
  fs::create_directory_symlink(AppDir(), link);
  for (const std::string& folder : {AppDir(), link}) {
    SCOPED_TRACE(folder);
    const int expected = cameToFront + 1;
    {
      ScriptedPrompts nothingAsked;
      SingleInstance second(folder);
      EXPECT_FALSE(StartOnFolder(second));
    }
    // The first hears it once its event loop runs.
    QElapsedTimer waited;
    waited.start();
    while (cameToFront < expected && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(cameToFront, expected);
  }
  EXPECT_EQ(Snapshot(AppDir()), before) << "the second start wrote nothing and left the lock alone";
  EXPECT_EQ(ReadFile(LockFile()), LockText(ThisProcess()));
}

TEST_F(SingleInstanceTest, AReadOnlyProgramChangesAndWritesNothing) {
  App().ReadOnly = true;
  App().GcList->SetReadOnly(true);
  WriteLibraryFile("甲", {"合同"});
  WriteFile(LibraryFolder("甲") + "合同_1.doc", "contract");
  AddEntry("甲");
  ASSERT_TRUE(SaveCatalogue()) << "a read-only program answers a save without writing";
  EXPECT_FALSE(fs::exists(CatalogueFile()));
  const auto before = Snapshot(AppDir());
  {
    TMainFrm frame(AppDir());
    frame.show();
    for (const char* item : {"NewN", "mmPwdSet"}) EXPECT_FALSE(frame.MenuItem(item)->isEnabled()) << item;
    EXPECT_FALSE(frame.ToolButton("Newtbt")->isEnabled());
    TGcTzFrm ledger(&frame);
    for (const char* item :
         {"fcOutlookBar1OutlookList1Items1", "fcOutlookBar1OutlookList1Items2", "fcOutlookBar1OutlookList1Items4",
          "fcOutlookBar1OutlookList1Items5", "LibraryBinItem", "sbUp", "sbDown"})
      EXPECT_FALSE(ledger.findChild<QToolButton*>(item)->isEnabled()) << item;
    EXPECT_TRUE(ledger.findChild<QToolButton*>("fcOutlookBar1OutlookList1Items0")->isEnabled()) << "open stays";
    frame.OpenLibraryAgain("甲");
    auto* workspace = dynamic_cast<TTxtFrm*>(App().TxtFrm);
    ASSERT_NE(workspace, nullptr);
    ASSERT_TRUE(App().CurLib->ReadOnly());
    EXPECT_EQ(frame.windowTitle().toStdString(), "Pellico VV4.2 - [甲 只读]");
    for (const Route& route : kMenuRoutes) {
      const bool changes = ChangesLibrary(route.to);
      EXPECT_EQ(workspace->Item(route.to)->isEnabled(), !changes && route.to != std::string("N_Paste")) << route.to;
      if (changes) {
        EXPECT_FALSE(frame.MenuItem(route.from)->isEnabled()) << route.from;
      }
    }
    for (const Route& route : kToolRoutes) {
      if (ChangesLibrary(route.to)) {
        EXPECT_FALSE(frame.ToolButton(route.from)->isEnabled()) << route.from;
      }
    }
    for (const char* item : {"mm_Undo", "mm_Redo", "mm_RecycleBin", "mmSave"})
      EXPECT_FALSE(frame.MenuItem(item)->isEnabled()) << item;
    // A copy does not make pasting possible, and nothing is dropped in.
    TMyTreeView* tree = workspace->findChild<TMyTreeView*>("MTV");
    TMyTreeNode* root = tree->Items().GetFirstNode();
    root->SetExpanded(true);
    root->Item(0)->SetSelected(true);
    EXPECT_TRUE(workspace->TriggerItem("N_Copy"));
    EXPECT_FALSE(workspace->Item("N_Paste")->isEnabled());
    EXPECT_FALSE(tree->OnDragOver(tree, 0, 0));
    tree->OnDropFiles({LibraryFolder("甲") + "合同_1.doc"}, 0, 0);
    EXPECT_EQ(RecordNames(*App().CurLib), std::vector<std::string>{"合同"});
    // Saving and closing write nothing.
    frame.tbSaveClick();
    frame.mmSaveExitClick();
  }
  EXPECT_EQ(Snapshot(AppDir()), before);
}

}  // namespace
