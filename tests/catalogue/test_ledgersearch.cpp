// The ledger's search over every library: rows naming their library as each library
// is done, libraries with a password passed over unless opened in this run, the
// words for no result, and a result opening its library with its node to select.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "catalogue/ledger.h"
#include "catalogue/ledgersearch.h"
#include "scriptedprompts.h"
#include "shell/cataloguegrid.h"
#include "shell/modal.h"
#include "shelltestsupport.h"
#include "store/storefile.h"

namespace {

constexpr int kWaitMs = 10000;

class LedgerSearchTest : public AppFolderTest {
 protected:
  // A and B hold a 合同 each; C, with a password, too.
  void SetUp() override {
    AppFolderTest::SetUp();
    for (const char* name : {"A", "B", "C"}) {
      MakeLibraryFiles(name);
      AddEntry(name);
    }
    WriteLibraryFile("A", {"合同", "说明"});
    WriteLibraryFile("B", {"年度合同"});
    TCodeList locked;
    auto record = std::make_unique<TCodeOb>();
    record->Mc = "合同原件";
    record->ID = 1;
    record->NodeStyle = DtDoc;
    locked.AddOb(std::move(record));
    locked.AttOb = std::make_unique<TAttOb>();
    locked.HeadPassword = "钥匙";
    ASSERT_TRUE(SaveFile(locked, LibraryFile("C"), kProgressMax, false));
    ledger_ = std::make_unique<TGcTzFrm>();
  }

  TLedgerSearch& Search() { return *ledger_->LedgerSearch; }
  // Types the query and waits for every library's answer: "NAME LIBRARY" a row.
  std::vector<std::string> Find(const std::string& query) {
    Search().SearchAll->setText(QString::fromStdString(query));
    Search().SearchNow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Search().Searching(); }, kWaitMs));
    std::vector<std::string> rows;
    for (int i = 0; i < Search().SearchResults->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* row = Search().SearchResults->topLevelItem(i);
      rows.push_back((row->text(0) + " " + row->text(1)).toStdString());
    }
    return rows;
  }
  std::string Told() const { return ledger_->LedgerSearch->lblSearchAll->text().toStdString(); }

  std::unique_ptr<TGcTzFrm> ledger_;
};

TEST_F(LedgerSearchTest, EveryLibraryIsSearchedAndALockedOneIsCounted) {
  EXPECT_EQ(Search().SearchAll->accessibleName().toStdString(), "搜索所有信息库");
  EXPECT_EQ(Find("合同"), (std::vector<std::string>{"合同 A", "年度合同 B"}));
  EXPECT_EQ(Told(), "找到 2 项，跳过 1 个有密码的信息库");
  EXPECT_FALSE(ledger_->sgFileList->isVisibleTo(ledger_.get()));

  // Opened in this run, it is searched with the password it was opened with.
  App().OpenedPasswords["C"] = "钥匙";
  EXPECT_EQ(Find("合同"), (std::vector<std::string>{"合同 A", "年度合同 B", "合同原件 C"}));
  EXPECT_EQ(Told(), "找到 3 项");

  EXPECT_TRUE(Find("没有的词").empty());
  EXPECT_EQ(Told(), "没有找到「没有的词」");
  // Words to leave out alone find nothing, and say so.
  EXPECT_TRUE(Find("-合同").empty());
  EXPECT_EQ(Told(), "只有排除的词，请再加一个要找的词");

  // An empty line gives the list back.
  Search().SearchAll->clear();
  EXPECT_TRUE(ledger_->sgFileList->isVisibleTo(ledger_.get()));
}

TEST_F(LedgerSearchTest, EnterOnAResultOpensItsLibraryWithTheNodeToSelect) {
  ASSERT_EQ(Find("年度"), std::vector<std::string>{"年度合同 B"});
  ScriptedPrompts prompts;
  QTest::keyClick(Search().SearchAll, Qt::Key_Return);
  EXPECT_EQ(ModalResult(*ledger_), kModalOk);
  ASSERT_NE(App().CurLib, nullptr);
  EXPECT_EQ(App().CurLib->Name(), "B");
  ASSERT_TRUE(App().SelectAtOpen.has_value());
  EXPECT_EQ(App().SelectAtOpen->name, "年度合同");
  EXPECT_EQ(App().SelectAtOpen->id, 1);
}

TEST_F(LedgerSearchTest, CtrlShiftFPutsTheCursorIntoTheLine) {
  ledger_->show();
  ledger_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(ledger_.get()));
  QTest::keyClick(ledger_.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(Search().SearchAll->hasFocus());
}

}  // namespace
