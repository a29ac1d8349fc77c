// "信息库历史..." on the open library: its saved moments newest first, a restore that
// brings back the tree and the documents of a moment (and can itself be restored
// away), what the history lacked told, and a moment made into a new library listed
// in the catalogue.
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "cataloguecore/catalogue.h"
#include "library/library.h"
#include "library/recyclebin.h"
#include "library/versioncapture.h"
#include "sampletree.h"
#include "scriptedprompts.h"
#include "shell/modal.h"
#include "store/storefile.h"
#include "workspace/libraryhistorywindow.h"
#include "workspace/searchline.h"
#include "workspace/treenodes.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

namespace {

namespace fs = std::filesystem;

// Seconds since the epoch of a local time on 2026-01-02.
int64_t At(int hour) { return QDateTime(QDate(2026, 1, 2), QTime(hour, 0)).toSecsSinceEpoch(); }

class LibraryHistoryWindowTest : public WorkspaceTest {
 protected:
  // 甲 and its saved moments:
  //   09:00  财务(合同:5) 说明:7 saved (the first save: no moment), documents swept
  //   10:00  人事:8 added and saved: moment 1, labelled 初建, holds the 09:00 tree
  //   11:00  合同 edited to "合同 v2" and captured, 说明 deleted, saved: moment 2
  //          holds 财务(合同:5) 说明:7 人事:8
  //   12:00  合同 edited to "合同 v3", not captured; 人事 never was
  void SetUp() override {
    WorkspaceTest::SetUp();
    Lib().SetVersionClock([this] { return now; });
    now = At(9);
    Plant("财务(合同:5) 说明:7");
    SaveLibrary();
    SweepVersions(Lib());
    now = At(10);
    Plant("人事:8");
    SaveLibrary();
    now = At(11);
    WriteFile(Contract(), "合同 v2");
    ASSERT_EQ(Store().Capture(5, Contract(), VersionSource::Change), VersionStore::Captured::New);
    MoveToBin(Lib(), Root(), 1);
    SaveLibrary();
    ASSERT_TRUE(Store().Label(kLibraryVersionId, 1, "初建"));
    now = At(12);
    WriteFile(Contract(), "合同 v3");
    OpenWindow();
  }

  Library& Lib() { return *App().CurLib; }
  VersionStore& Store() { return Lib().Versions(); }
  std::string Contract() const { return DocPath("合同", 5, DtDoc); }
  std::string Note() const { return DocPath("说明", 7, DtDoc); }
  // Saves the library, noting the size of each file it writes.
  void SaveLibrary() {
    ASSERT_TRUE(Lib().Save(false));
    savedSizes.push_back(fs::file_size(Lib().File()));
  }

  // Runs "信息库历史...", the window answered by handle.
  void ShowLibraryHistory(ScriptedPrompts& prompts, const std::function<void(TLibraryHistoryFrm&)>& handle) {
    prompts.ExpectExec("TLibraryHistoryFrm", [&](ModalDialog& m) {
      TLibraryHistoryFrm* window = DialogOf<TLibraryHistoryFrm>(m);
      EXPECT_NE(window, nullptr);
      if (window) handle(*window);
      return kModalCancel;
    });
    Command("N_LibraryHistory");
    EXPECT_TRUE(prompts.Done());
  }

  // Each row: 时间 | 大小 | 标签.
  static std::vector<std::string> Rows(const TLibraryHistoryFrm& window) {
    std::vector<std::string> rows;
    for (int i = 0; i < window.Moments->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = window.Moments->topLevelItem(i);
      rows.push_back((item->text(0) + " | " + item->text(1) + " | " + item->text(2)).toStdString());
    }
    return rows;
  }
  static void Select(TLibraryHistoryFrm& window, int row) {
    window.Moments->setCurrentItem(window.Moments->topLevelItem(row));
  }
  // Which of 还原到此时 and 另存为新信息库 are enabled, as "RS" with "-" for a disabled one.
  static std::string Enabled(const TLibraryHistoryFrm& window) {
    return std::string(window.btnRestore->isEnabled() ? "R" : "-") + (window.btnSaveAsNew->isEnabled() ? "S" : "-");
  }

  int64_t now = 0;
  std::vector<uintmax_t> savedSizes;
};

TEST_F(LibraryHistoryWindowTest, TheSavedMomentsAreListedNewestFirst) {
  ASSERT_EQ(savedSizes.size(), 3u);
  ASSERT_LT(savedSizes[1], 1024u);
  EXPECT_TRUE(mainFrame.enabledItems["N_LibraryHistory"]);
  ScriptedPrompts prompts;
  ShowLibraryHistory(prompts, [&](TLibraryHistoryFrm& window) {
    EXPECT_EQ(window.windowTitle().toStdString(), "信息库历史 - 甲");
    // Each moment holds the file its save replaced.
    EXPECT_EQ(Rows(window), (std::vector<std::string>{
                                "2026-01-02 11:00:00 | " + std::to_string(savedSizes[1]) + " B | ",
                                "2026-01-02 10:00:00 | " + std::to_string(savedSizes[0]) + " B | 初建",
                            }));
    EXPECT_EQ(Enabled(window), "RS");
    window.Moments->clearSelection();
    EXPECT_EQ(Enabled(window), "--");
  });
}

TEST_F(LibraryHistoryWindowTest, ARestoreBringsBackTheMomentAndIsItselfRestoredAway) {
  ScriptedPrompts prompts;
  // A change not yet saved, which the undo item names; the restore keeps it first.
  NodeAt({})->SetSelected(true);
  prompts.ExpectInput("请输入文件夹名称", "草稿");
  Command("N_AddNode");
  ASSERT_EQ(mainFrame.captions["N_Undo"].find("撤销 "), 0u);
  // A search under way: its names must be of the records in place.
  QLineEdit* search = frm->findChild<TSearchLine*>("SearchLine")->Edit;
  search->insert("说明");
  ShowLibraryHistory(prompts, [&](TLibraryHistoryFrm& window) {
    prompts.ExpectMessage("确定要把信息库「甲」2026-01-02 11:00:00 时的样子还原回来吗？", MsgAnswer::Yes)
        .ExpectMessage("以下文档没有那时的版本，保留了现有内容或最早的版本：\n人事");
    window.btnRestore->click();
    EXPECT_EQ(TreeOf(Root()), "财务(合同:5) 说明:7 人事:8");
    EXPECT_EQ(ReadFile(Contract()), "合同 v2");
    EXPECT_EQ(ReadFile(Note()), "说明 content");
    // The present was kept first: the unsaved change saved, then the library as it
    // stood replaced by the restore's save.
    EXPECT_EQ(Rows(window).size(), 4u);
    EXPECT_EQ(Rows(window).front().substr(0, 19), "2026-01-02 12:00:00");
    EXPECT_EQ(window.Moments->currentItem(), window.Moments->topLevelItem(2)) << "the moment restored stays selected";

    // The tree, the search and the undo items show the records put in place.
    ExpectModelMatchesRecords(frm);
    EXPECT_EQ(Tree()->Selected(), Tree()->Items().GetFirstNode());
    EXPECT_EQ(Captions(NodeAt({})), (std::vector<std::string>{"财务", "说明", "人事"}));
    const QTreeWidget* results = frm->findChild<TSearchLine*>("SearchLine")->Results;
    ASSERT_EQ(results->topLevelItemCount(), 1);
    EXPECT_EQ(results->topLevelItem(0)->text(0).toStdString(), "说明");
    EXPECT_EQ(mainFrame.captions["N_Undo"], "撤销");
    EXPECT_FALSE(mainFrame.enabledItems["N_Undo"]);

    // Restored to the newest moment, the library is as it was; nothing to tell.
    now = At(13);
    Select(window, 0);
    prompts.ExpectMessage("2026-01-02 12:00:00 时的样子还原回来吗", MsgAnswer::Yes);
    window.btnRestore->click();
    EXPECT_EQ(TreeOf(Root()), "财务(合同:5) 人事:8 草稿()");
    EXPECT_EQ(ReadFile(Contract()), "合同 v3");
    EXPECT_FALSE(fs::exists(Note()));
    EXPECT_EQ(Rows(window).size(), 5u);
  });
  search->clear();
  EXPECT_EQ(Captions(NodeAt({})), (std::vector<std::string>{"财务", "人事", "草稿"}));
  EXPECT_FALSE(Lib().Modified());
}

TEST_F(LibraryHistoryWindowTest, WhatTheHistoryLackedIsToldByGroup) {
  // 合同's version of moment 2 was let go, one after it kept; 说明 has no history.
  ASSERT_EQ(Store().Capture(5, Contract(), VersionSource::Change), VersionStore::Captured::New);
  ASSERT_TRUE(Store().Delete(5, 2));
  ASSERT_TRUE(Store().DropHistory(7));
  ScriptedPrompts prompts;
  ShowLibraryHistory(prompts, [&](TLibraryHistoryFrm& window) {
    prompts.ExpectMessage("还原回来吗", MsgAnswer::Yes).ExpectMessage("已还原信息库「甲」2026-01-02 11:00:00 时的样子");
    window.btnRestore->click();
  });
  EXPECT_EQ(prompts.last().text,
            "已还原信息库「甲」2026-01-02 11:00:00 时的样子。\n\n"
            "以下文档那时的版本已被精简，已还原为最接近的较早版本：\n财务 / 合同\n\n"
            "以下文档没有那时的版本，保留了现有内容或最早的版本：\n人事\n\n"
            "以下文档没有任何内容可还原：\n说明");
  EXPECT_EQ(ReadFile(Contract()), "合同 content");
  EXPECT_FALSE(fs::exists(Note()));
}

TEST_F(LibraryHistoryWindowTest, AnsweringNoChangesNothing) {
  const std::string file = ReadFile(Lib().File());
  ScriptedPrompts prompts;
  ShowLibraryHistory(prompts, [&](TLibraryHistoryFrm& window) {
    prompts.ExpectMessage("还原回来吗", MsgAnswer::No);
    window.btnRestore->click();
    EXPECT_EQ(prompts.last().defaultAnswer, MsgAnswer::No);
    EXPECT_EQ(Rows(window).size(), 2u);
  });
  EXPECT_EQ(TreeOf(Root()), "财务(合同:5) 人事:8");
  EXPECT_EQ(ReadFile(Contract()), "合同 v3");
  EXPECT_EQ(ReadFile(Lib().File()), file);
  EXPECT_EQ(Store().Versions(5).size(), 2u) << "the present not yet kept";
}

TEST_F(LibraryHistoryWindowTest, AMomentSavedAsANewLibraryIsListedInTheCatalogue) {
  const std::string name = "甲(2026-01-02 1000)";
  const std::string file = ReadFile(Lib().File());
  ScriptedPrompts prompts;
  ShowLibraryHistory(prompts, [&](TLibraryHistoryFrm& window) {
    Select(window, 1);
    prompts.ExpectInput("新信息库的名称", name)
        .ExpectMessage("已把信息库「甲」2026-01-02 10:00:00 时的样子另存为新信息库「" + name + "」");
    window.btnSaveAsNew->click();
    const auto& asked = prompts.asked()[prompts.asked().size() - 2];
    EXPECT_EQ(asked.defaultText, "") << "取消 makes nothing";
    EXPECT_NE(asked.text.find("例如：" + name), std::string::npos) << asked.text;
    EXPECT_EQ(prompts.last().text.find("以下文档"), std::string::npos) << "every content was there";
  });
  EXPECT_EQ(App().GcList->Find(name), 0);
  std::unique_ptr<Catalogue> saved = Catalogue::Load(Folders());
  EXPECT_EQ(saved->Find(name), 0);
  TCodeList made;
  ASSERT_TRUE(LoadFile(made, DataDir() + name + ".xxk", false));
  EXPECT_EQ(TreeOf(made), "财务(合同:5) 说明:7");
  EXPECT_EQ(ReadFile(DataDir() + name + "/合同_5.doc"), "合同 content");
  EXPECT_EQ(ReadFile(DataDir() + name + "/说明_7.doc"), "说明 content");
  // The open library is as it was.
  EXPECT_EQ(TreeOf(Root()), "财务(合同:5) 人事:8");
  EXPECT_EQ(ReadFile(Lib().File()), file);
  EXPECT_EQ(ReadFile(Contract()), "合同 v3");
}

TEST_F(LibraryHistoryWindowTest, ANameTheCatalogueRefusesOrHoldsEndsTheSave) {
  WriteFile(DataDir() + "乙.xxk", "a library of another's, not listed");
  const struct {
    const char* name;
    const char* told;
  } cases[] = {
      {"甲", "已有名为「甲」的信息库"},
      {"乙", "已有名为「乙」的信息库"},
      {"甲/乙", "信息库名为非法值"},
      {"", nullptr},  // 取消, or nothing typed: nothing more is said
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompts prompts;
    ShowLibraryHistory(prompts, [&](TLibraryHistoryFrm& window) {
      prompts.ExpectInput("新信息库的名称", c.name);
      if (c.told) prompts.ExpectMessage(c.told);
      window.btnSaveAsNew->click();
    });
  }
  EXPECT_EQ(App().GcList->Count(), 1);
  EXPECT_EQ(ReadFile(DataDir() + "乙.xxk"), "a library of another's, not listed");
  EXPECT_FALSE(fs::exists(DataDir() + "乙"));
}

TEST_F(LibraryHistoryWindowTest, ARestoreIsOfferedOnlyWhereTheLibraryMayBeWritten) {
  const struct {
    bool folderHeld;  // another program holds the application folder
    const char* enabled;
  } cases[] = {
      {false, "-S"},
      {true, "--"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.enabled);
    App().ReadOnly = c.folderHeld;
    Lib().SetReadOnly(true);
    ScriptedPrompts prompts;
    ShowLibraryHistory(prompts, [&](TLibraryHistoryFrm& window) {
      EXPECT_EQ(Rows(window).size(), 2u);
      EXPECT_EQ(Enabled(window), c.enabled);
    });
  }
}

}  // namespace
