// 同步冲突... on the open library: a synchroniser's conflict copy of the library file
// listed, told once in the status bar, and merged (or kept out) as the user answers;
// the merge is one step that an undo takes back.
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "library/library.h"
#include "scriptedprompts.h"
#include "shell/modal.h"
#include "store/storefile.h"
#include "workspace/syncconflictswindow.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

namespace {

namespace fs = std::filesystem;

const char* const kCopyName = "甲.sync-conflict-20261216-103000-ABCDEF1.xxk";

class SyncConflictsTest : public WorkspaceTest {
 protected:
  // 甲 saved with 合同:1; the other machine added 报价:2 and its file, and saved its
  // library, which the synchroniser left beside ours as a conflict copy.
  void SetUp() override {
    WorkspaceTest::SetUp();
    Plant("合同:1");
    ASSERT_TRUE(App().CurLib->Save(false));
    TCodeList theirs;
    ASSERT_TRUE(LoadFile(theirs, App().CurLib->File(), false));
    AddDoc(theirs, "报价", DtDoc, 2);
    ASSERT_TRUE(SaveFile(theirs, Copy(), kProgressMax, false));
    OpenWindow();
  }

  std::string Copy() const { return App().AppDir + "信息库文件/" + kCopyName; }

  // Runs "同步冲突...", the window answered by handle, the question about a merge
  // (asked from within it, its text holding question) by answer.
  void ShowConflicts(const std::string& question, const std::string& answer,
                     const std::function<void(TSyncConflictsFrm&)>& handle) {
    ScriptedPrompts prompts;
    prompts.ExpectExec("TSyncConflictsFrm", [&](ModalDialog& m) {
      TSyncConflictsFrm* window = DialogOf<TSyncConflictsFrm>(m);
      EXPECT_NE(window, nullptr);
      if (window) handle(*window);
      return kModalCancel;
    });
    prompts.ExpectChoice(question, answer);
    Command("N_SyncConflicts");
    EXPECT_TRUE(prompts.Done());
  }
};

TEST_F(SyncConflictsTest, ACopyOfTheLibraryFileIsToldOnceListedAndMergedAsOneStep) {
  frm->LookForConflicts();
  frm->LookForConflicts();
  EXPECT_EQ(mainFrame.told[0], std::vector<std::string>{"发现 1 个同步冲突副本（数据管理 → 同步冲突...）"})
      << "told once";
  ShowConflicts("信息库「甲」有一个来自 ABCDEF1 的冲突副本", "合并", [](TSyncConflictsFrm& window) {
    ASSERT_EQ(window.ConflictList->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = window.ConflictList->topLevelItem(0);
    EXPECT_EQ(row->text(0).toStdString(), "甲");
    EXPECT_EQ(row->text(1).toStdString(), "信息库文件");
    EXPECT_EQ(row->text(2).toStdString(), kCopyName);
    EXPECT_EQ(row->text(3).toStdString(), "ABCDEF1");
    ASSERT_TRUE(window.btnMerge->isEnabled());
    window.btnMerge->click();
    EXPECT_EQ(window.ConflictList->topLevelItemCount(), 0) << "the copy merged is gone from the list";
  });
  const std::vector<std::string> merged = Names(&Root());
  EXPECT_NE(std::find(merged.begin(), merged.end(), "报价"), merged.end());
  EXPECT_FALSE(fs::exists(Copy())) << "kept as a version of the library, then removed";
  EXPECT_EQ(mainFrame.texts[0], "") << "nothing left to tell";
  Command("N_Undo");
  EXPECT_EQ(Names(&Root()), std::vector<std::string>{"合同"});
}

TEST_F(SyncConflictsTest, LaterLeavesTheCopyAndKeepCurrentKeepsTheLibraryAsItIs) {
  for (const char* answer : {"以后再说", "保留当前"}) {
    SCOPED_TRACE(answer);
    ShowConflicts("冲突副本", answer, [](TSyncConflictsFrm& window) { window.btnMerge->click(); });
    EXPECT_EQ(Names(&Root()), std::vector<std::string>{"合同"});
    EXPECT_EQ(fs::exists(Copy()), std::string(answer) == "以后再说");
  }
}

}  // namespace
