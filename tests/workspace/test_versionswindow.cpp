// "历史版本..." on the selected document: its versions newest first, the history
// brought up to date before it is listed, and what the buttons do with a version:
// open a read-only copy, restore it (the present kept first, so a restore can be
// undone), save it elsewhere, label it, delete it.
#include <QDateTime>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "library/library.h"
#include "library/versioncapture.h"
#include "scriptedprompts.h"
#include "shell/modal.h"
#include "workspace/versionswindow.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

namespace {

namespace fs = std::filesystem;

// Seconds since the epoch of a local time on 2026-01-02.
int64_t At(int hour, int minute) { return QDateTime(QDate(2026, 1, 2), QTime(hour, minute)).toSecsSinceEpoch(); }

// Fixture for the versions window. The clock is pinned so each version's time column is
// predictable, and TMPDIR is pointed at the test's folder. By the time a test body runs, 合同 has
// versions 1 and 2, and its file holds content that no version holds yet.
class VersionsWindowTest : public WorkspaceTest {
 protected:
  // 合同 (id 5) in 财务, with its history:
  //   1  09:00  打开前  "合同 content"
  //   2  10:00  修改    12595 bytes, labelled 签字前
  // and its file since rewritten with "third", which no version holds yet.
  void SetUp() override {
    WorkspaceTest::SetUp();
    // The read-only copies go into the test's own temporary folder.
    const char* tmpdir = std::getenv("TMPDIR");
    // Keeps the caller's TMPDIR, or notes that none was set, so TearDown can put the environment
    // back as it found it.
    oldTmpdir_ = tmpdir ? std::optional<std::string>(tmpdir) : std::nullopt;
    ::setenv("TMPDIR", tmp.c_str(), 1);
    // Every version taken from here on is stamped with the current value of now, so setting now
    // before a capture fixes that capture's row time.
    App().CurLib->SetVersionClock([this] { return now; });
    Plant("财务(合同:5) 说明:7");
    OpenWindow();
    // Version 1, source 打开前, stamped 09:00 and holding the planted content "合同 content".
    now = At(9, 0);
    CaptureBeforeOpen(*App().CurLib, *RecordAt({"财务", "合同"}));
    now = At(10, 0);
    // 12595 bytes, shown in the window as 12.3 KB (12595 / 1024 ≈ 12.30).
    WriteFile(Contract(), std::string(12595, 'x'));
    ASSERT_EQ(Store().Capture(5, Contract(), VersionSource::Change), VersionStore::Captured::New);
    ASSERT_TRUE(Store().Label(5, 2, "签字前"));
    // Leaves the file differing from every version. Setting now to 11:00 then means the sweep run
    // when the window opens takes version 3, source 扫描, stamped 11:00 and 5 bytes long.
    WriteFile(Contract(), "third");
    now = At(11, 0);
  }
  void TearDown() override {
    // The base fixture is torn down first; TMPDIR is restored only after that.
    WorkspaceTest::TearDown();
    if (oldTmpdir_)
      ::setenv("TMPDIR", oldTmpdir_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

  VersionStore& Store() { return App().CurLib->Versions(); }
  std::string Contract() const { return DocPath("合同", 5, DtDoc); }

  // Runs "历史版本..." on the node at path, the window answered by handle.
  void ShowVersions(ScriptedPrompts& prompts, const std::vector<std::string>& path,
                    const std::function<void(TVersionsFrm&)>& handle) {
    NodeAt(path)->SetSelected(true);
    // The modal run of TVersionsFrm is intercepted. handle works on the live window, and answering
    // cancel closes it so Command returns.
    prompts.ExpectExec("TVersionsFrm", [&](ModalDialog& m) {
      TVersionsFrm* window = DialogOf<TVersionsFrm>(m);
      EXPECT_NE(window, nullptr);
      if (window) handle(*window);
      return kModalCancel;
    });
    Command("N_Versions");
    // Fails if any prompt expected by the test, inside or outside handle, was never asked.
    EXPECT_TRUE(prompts.Done());
  }

  // Each row: 时间 | 大小 | 来源 | 标签.
  static std::vector<std::string> Rows(const TVersionsFrm& window) {
    std::vector<std::string> rows;
    for (int i = 0; i < window.Versions->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = window.Versions->topLevelItem(i);
      std::string row = item->text(0).toStdString();
      // Columns 1 to 3 are joined with " | ". A version without a label therefore ends in "| "
      // with nothing after it.
      for (int column = 1; column < 4; ++column) row += " | " + item->text(column).toStdString();
      rows.push_back(row);
    }
    return rows;
  }
  static void Select(TVersionsFrm& window, int row) {
    window.Versions->setCurrentItem(window.Versions->topLevelItem(row));
  }

  // Which of 打开, 恢复, 另存为, 标签, 删除 are enabled, as "ORSLD" with "-" for a disabled one.
  static std::string Enabled(const TVersionsFrm& window) {
    std::string enabled;
    const std::pair<QPushButton*, char> buttons[] = {{window.btnOpen, 'O'},
                                                     {window.btnRestore, 'R'},
                                                     {window.btnSaveAs, 'S'},
                                                     {window.btnLabel, 'L'},
                                                     {window.btnDelete, 'D'}};
    // For example, only open and save-as enabled gives "O-S--".
    for (const auto& [button, letter] : buttons) enabled += button->isEnabled() ? letter : '-';
    return enabled;
  }

  int64_t now = 0;

 private:
  std::optional<std::string> oldTmpdir_;
};

TEST_F(VersionsWindowTest, TheVersionsAreListedNewestFirstThePresentTakenFirst) {
  ScriptedPrompts prompts;
  // The command is enabled in the main frame as soon as a document library is open.
  EXPECT_TRUE(mainFrame.enabledItems["N_Versions"]);
  ShowVersions(prompts, {"财务", "合同"}, [&](TVersionsFrm& window) {
    EXPECT_EQ(window.windowTitle().toStdString(), "历史版本 - 合同");
    // Row 0 is the version the sweep took when the window opened.
    EXPECT_EQ(Rows(window), (std::vector<std::string>{
                                "2026-01-02 11:00:00 | 5 B | 扫描 | ",
                                "2026-01-02 10:00:00 | 12.3 KB | 修改 | 签字前",
                                "2026-01-02 09:00:00 | 14 B | 打开前 | ",
                            }));
    // The newest is what the file holds: nothing to restore, and it would be taken
    // again as soon as it was deleted.
    EXPECT_EQ(Enabled(window), "O-SL-");
    Select(window, 2);
    // Row 2 is version 1, which differs from the file, so every action is allowed on it.
    EXPECT_EQ(Enabled(window), "ORSLD");
    window.Versions->clearSelection();
    EXPECT_EQ(Enabled(window), "-----");
  });
  // Newest first: the front of the store's list is the sweep taken on showing, and as version 3 it
  // holds the file's present content.
  EXPECT_EQ(Store().Versions(5).front().source, VersionSource::Sweep);
  EXPECT_EQ(Store().Read(5, 3), "third");
}

// Only a document with an id of its own has a history. Each case below is refused with a message
// and no window.
TEST_F(VersionsWindowTest, OnlyADocumentOfItsOwnIdHasAHistoryToShow) {
  // This document shares id 5 with 合同, so its history would be ambiguous.
  AddDoc(Root(), "副本", DtDoc, 5);  // carries 合同's id, below it in the tree
  frm->RebuildTree();
  const struct {
    std::vector<std::string> node;
    const char* told;
  } cases[] = {
      {{"财务"}, "请选择一个文档"},
      {{}, "请选择一个文档"},
      {{"副本"}, "编号与另一个文档重复"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    ScriptedPrompts prompts;
    NodeAt(c.node)->SetSelected(true);
    prompts.ExpectMessage(c.told);
    Command("N_Versions");
    EXPECT_TRUE(prompts.Done());
  }
  // Refusing the duplicate left its own file untouched.
  EXPECT_EQ(ReadFile(DocPath("副本", 5, DtDoc)), "副本 content");
}

TEST_F(VersionsWindowTest, ARestorePutsTheVersionBackAndCanItselfBeUndone) {
  ScriptedPrompts prompts;
  ShowVersions(prompts, {"财务", "合同"}, [&](TVersionsFrm& window) {
    Select(window, 2);
    // Declining the question must change neither the file nor the list.
    prompts.ExpectMessage("确定要恢复「合同」2026-01-02 09:00:00 的版本吗", MsgAnswer::No);
    window.btnRestore->click();
    EXPECT_EQ(prompts.last().defaultAnswer, MsgAnswer::No);
    EXPECT_EQ(ReadFile(Contract()), "third");
    EXPECT_EQ(Rows(window).size(), 3u);

    // Edited from outside while the window is open: the restore keeps that first.
    WriteFile(Contract(), "edited meanwhile");
    // The restore is stamped at 12:00, and it keeps "edited meanwhile" (16 B) as a 恢复前 version
    // first. After the restore the file holds "合同 content" (14 B), which a sweep records as the
    // newest row.
    now = At(12, 0);
    prompts.ExpectMessage("确定要恢复", MsgAnswer::Yes);
    window.btnRestore->click();
    EXPECT_EQ(ReadFile(Contract()), "合同 content");
    EXPECT_EQ(Rows(window), (std::vector<std::string>{
                                "2026-01-02 12:00:00 | 14 B | 扫描 | ",
                                "2026-01-02 12:00:00 | 16 B | 恢复前 | ",
                                "2026-01-02 11:00:00 | 5 B | 扫描 | ",
                                "2026-01-02 10:00:00 | 12.3 KB | 修改 | 签字前",
                                "2026-01-02 09:00:00 | 14 B | 打开前 | ",
                            }));
    // The version restored stays selected; it is what the file holds now.
    EXPECT_EQ(window.Versions->currentItem(), window.Versions->topLevelItem(4));
    // Restore is off because the selected version matches the file, yet delete stays on because
    // this row is not the newest.
    EXPECT_EQ(Enabled(window), "O-SLD");

    now = At(13, 0);
    // Row 1 is the 恢复前 version that holds "edited meanwhile".
    Select(window, 1);
    prompts.ExpectMessage("确定要恢复", MsgAnswer::Yes);
    window.btnRestore->click();
    EXPECT_EQ(ReadFile(Contract()), "edited meanwhile");
    EXPECT_EQ(Rows(window).front(), "2026-01-02 13:00:00 | 16 B | 扫描 | ");
    // Only the 13:00 sweep is added. The content being replaced, "合同 content", is already version
    // 1, so no new 恢复前 version is kept.
    EXPECT_EQ(Rows(window).size(), 6u) << "what the file held was a version already";
  });
}

TEST_F(VersionsWindowTest, ALabelIsSetAndRemovedAndADeleteFollowsItsQuestion) {
  ScriptedPrompts prompts;
  ShowVersions(prompts, {"财务", "合同"}, [&](TVersionsFrm& window) {
    // Row 2 is version 1. Its label is written through to the store, not only to the list.
    Select(window, 2);
    prompts.ExpectInput("标签", "初稿");
    window.btnLabel->click();
    EXPECT_EQ(Rows(window)[2], "2026-01-02 09:00:00 | 14 B | 打开前 | 初稿");
    EXPECT_EQ(Store().Versions(5)[2].label, "初稿");

    Select(window, 1);
    // An empty answer clears the label.
    prompts.ExpectInput("标签", "");
    window.btnLabel->click();
    EXPECT_EQ(Rows(window)[1], "2026-01-02 10:00:00 | 12.3 KB | 修改 | ");
    EXPECT_EQ(Store().Versions(5)[1].label, "");

    // Row 1, the 10:00 version, is still selected. The delete question defaults to No, and
    // declining it keeps all three rows.
    prompts.ExpectMessage("确定要删除「合同」2026-01-02 10:00:00 的版本吗", MsgAnswer::No);
    window.btnDelete->click();
    EXPECT_EQ(prompts.last().defaultAnswer, MsgAnswer::No);
    EXPECT_EQ(Rows(window).size(), 3u);
    prompts.ExpectMessage("确定要删除", MsgAnswer::Yes);
    window.btnDelete->click();
    EXPECT_EQ(Rows(window), (std::vector<std::string>{
                                "2026-01-02 11:00:00 | 5 B | 扫描 | ",
                                "2026-01-02 09:00:00 | 14 B | 打开前 | 初稿",
                            }));
  });
  EXPECT_EQ(Store().Versions(5).size(), 2u);
  // Version 2 is gone from the store, so reading it yields nothing.
  EXPECT_FALSE(Store().Read(5, 2));
}

TEST_F(VersionsWindowTest, SaveAsWritesTheVersionsExactBytes) {
  // The length is given explicitly because the literal holds NUL bytes that would otherwise end
  // the string at its first byte.
  const std::string bytes("\0\x01\xff\r\n binary \0 end", 19);
  WriteFile(Contract(), bytes);
  // Captured as version 3. The file is then rewritten, so opening the window sweeps version 4 to
  // the top and version 3 becomes row 1.
  ASSERT_EQ(Store().Capture(5, Contract(), VersionSource::Change), VersionStore::Captured::New);
  WriteFile(Contract(), "the present, longer than the others");
  ScriptedPrompts prompts;
  ShowVersions(prompts, {"财务", "合同"}, [&](TVersionsFrm& window) {
    Select(window, 1);
    prompts.ExpectSaveFile(Outside() + "saved.doc");
    window.btnSaveAs->click();
    // The suggested name is the document's name, the version number and the document's extension,
    // and overwriting an existing file is confirmed.
    EXPECT_EQ(prompts.last().file.fileName, "合同 (版本 3).doc");
    EXPECT_TRUE(prompts.last().file.confirmOverwrite);
    Select(window, 2);
    // Row 2 is cancelled. The check after the window closes shows that saved.doc still holds
    // exactly version 3's bytes.
    prompts.ExpectSaveFile(std::nullopt);  // cancelled
    window.btnSaveAs->click();
  });
  EXPECT_EQ(ReadFile(Outside() + "saved.doc"), bytes);
}

TEST_F(VersionsWindowTest, OpenWritesAReadOnlyCopyAndOpensItInItsProgram) {
  const std::string copies = tmp + "/Pellico 版本/";
  ScriptedPrompts prompts;
  ShowVersions(prompts, {"财务", "合同"}, [&](TVersionsFrm& window) {
    Select(window, 2);
    // Row 2 is version 1 and row 1 is version 2. Each is written as a copy named after its version
    // and opened with the Word MIME type.
    prompts.ExpectOpenDocument(copies + "合同 (版本 1).doc", "application/msword");
    window.btnOpen->click();
    // A double-click on a row opens its version too.
    prompts.ExpectOpenDocument(copies + "合同 (版本 2).doc", "application/msword");
    emit window.Versions->itemDoubleClicked(window.Versions->topLevelItem(1), 0);
  });
  EXPECT_EQ(ReadFile(copies + "合同 (版本 1).doc"), "合同 content");
  EXPECT_TRUE(ReadFile(copies + "合同 (版本 2).doc") == std::string(12595, 'x'));
  // Each copy is read-only for everyone, and the folder of copies is open to its owner only.
  EXPECT_EQ(fs::status(copies + "合同 (版本 1).doc").permissions(),
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(fs::status(copies).permissions(), fs::perms::owner_all);
  // Opening copies never touches the document's own file.
  EXPECT_EQ(ReadFile(Contract()), "third");
}

TEST_F(VersionsWindowTest, ADamagedVersionIsToldAndNothingIsWritten) {
  // Every stored object is overwritten, so no version can be read back intact.
  for (const auto& entry : fs::recursive_directory_iterator(LibDir() + ".版本/objects"))
    if (entry.is_regular_file()) WriteFile(entry.path().string(), "damaged");
  ScriptedPrompts prompts;
  ShowVersions(prompts, {"财务", "合同"}, [&](TVersionsFrm& window) {
    Select(window, 2);
    prompts.ExpectMessage("无法读出「合同」2026-01-02 09:00:00 的版本，它已损坏");
    window.btnOpen->click();
    prompts.ExpectMessage("无法读出");
    window.btnSaveAs->click();
    // A restore still asks first, then reports that it failed.
    prompts.ExpectMessage("确定要恢复", MsgAnswer::Yes).ExpectMessage("恢复「合同」2026-01-02 09:00:00 的版本失败");
    window.btnRestore->click();
  });
  EXPECT_EQ(ReadFile(Contract()), "third");
  // A version that cannot be read never creates the folder of copies.
  EXPECT_FALSE(fs::exists(tmp + "/Pellico 版本"));
}

TEST_F(VersionsWindowTest, AReadOnlyLibraryIsShownButNotWritten) {
  App().CurLib->SetReadOnly(true);
  ScriptedPrompts prompts;
  ShowVersions(prompts, {"财务", "合同"}, [&](TVersionsFrm& window) {
    // No sweep is taken in a read-only library, so only versions 1 and 2 are listed.
    EXPECT_EQ(Rows(window).size(), 2u) << "the present is not taken";
    Select(window, 1);
    // Row 1 is version 1. Only actions that leave the library unchanged, open and save-as, remain
    // enabled.
    EXPECT_EQ(Enabled(window), "O-S--");
  });
  EXPECT_EQ(Store().Versions(5).size(), 2u);
}

}  // namespace
