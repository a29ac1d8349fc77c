// "检查信息库..." on the open library: the report in its window grouped by kind with
// counts, 修复 only after its question, the tree shown anew after a repair, and the
// damaged versions of the documents' history told apart.
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <filesystem>

#include "library/library.h"
#include "library/nodeops.h"
#include "library/recyclebin.h"
#include "platform/fsops.h"
#include "scriptedprompts.h"
#include "shell/modal.h"
#include "workspace/checkwindow.h"
#include "workspace/versionwatcher.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

namespace {

namespace fs = std::filesystem;

class CheckLibraryTest : public WorkspaceTest {
 protected:
  // 甲, saved:
  //   财务 (合同 5, 季度 6)   说明 7, its file gone   报告 5, an id used twice
  // the counter 6, behind; in the folder 外来_20.doc and 记事.txt, which no record names.
  void SetUp() override {
    WorkspaceTest::SetUp();
    Plant("财务(合同:5 季度.xls:6) 说明:7 报告:5");
    std::filesystem::remove(DocPath("说明", 7, DtDoc));
    GetMaxId(Root());
    static_cast<TAttOb*>(Root().AttOb.get())->ID = 6;
    WriteFile(LibDir() + "外来_20.doc", "found");
    WriteFile(LibDir() + "记事.txt", "notes");
    ASSERT_TRUE(App().CurLib->Save(false));
    OpenWindow();
  }

  // Each row of the window: a kind with its count, then what it found below it.
  static std::vector<std::string> Rows(const TCheckFrm& window) {
    std::vector<std::string> rows;
    for (int i = 0; i < window.Findings->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* group = window.Findings->topLevelItem(i);
      rows.push_back(group->text(0).toStdString());
      for (int c = 0; c < group->childCount(); ++c) {
        const QTreeWidgetItem* entry = group->child(c);
        std::string row = " ";
        for (int column = 0; column < 4; ++column) row += " " + entry->text(column).toStdString();
        rows.push_back(row);
      }
    }
    return rows;
  }

  // The row of a finding by its text in a column, selected.
  static QTreeWidgetItem* SelectRow(TCheckFrm& window, const std::string& text, int column) {
    const QList<QTreeWidgetItem*> found =
        window.Findings->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive, column);
    EXPECT_EQ(found.size(), 1) << text;
    if (found.isEmpty()) return nullptr;
    window.Findings->setCurrentItem(found.front());
    return found.front();
  }

  std::vector<std::string> KeptFiles() const {
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(DataDir()))
      if (entry.path().filename().string().rfind("甲.xxk.before-repair-", 0) == 0) kept.push_back(entry.path());
    return kept;
  }
};

TEST_F(CheckLibraryTest, TheReportIsShownByKindAndARepairFollowsItsQuestion) {
  ScriptedPrompts prompts;
  ASSERT_NE(::AddFolder(*App().CurLib, nullptr, "新"), nullptr);  // a step to undo
  frm->RebuildTree();
  EXPECT_TRUE(frm->Item("N_Undo")->isEnabled());
  EXPECT_TRUE(mainFrame.enabledItems["N_CheckLibrary"]);
  const std::string saved = ReadFile(App().CurLib->File());

  prompts.ExpectExec("TCheckFrm", [&](ModalDialog& m) {
    auto* window = DialogOf<TCheckFrm>(m);
    EXPECT_EQ(window->windowTitle().toStdString(), "检查信息库 - 甲");
    EXPECT_EQ(Rows(*window), (std::vector<std::string>{
                                 "缺少文件的文档（1）",
                                 "  说明 甲 说明_7.doc 7",
                                 "没有记录的文件（2）",
                                 "  外来  外来_20.doc 20",
                                 "    记事.txt ",
                                 "编号重复的文档（2）",
                                 "  合同 甲 / 财务 合同_5.doc 5",
                                 "  报告 甲 报告_5.doc 5",
                                 "共用一个文件的文档（0）",
                                 "不能作为文件名的名称（0）",
                                 "编号计数器落后于使用中的编号（1）",
                                 "编号计数器接近编号的尽头（0）",
                                 "历史版本损坏（0）",
                             }));
    EXPECT_NE(window->lblSummary->text().toStdString().find("共 6 个节点，发现 6 个问题"), std::string::npos);
    EXPECT_TRUE(window->btnRepair->isEnabled());

    // No changes nothing.
    prompts.ExpectMessage("修复将：", MsgAnswer::No);
    window->btnRepair->click();
    EXPECT_TRUE(KeptFiles().empty());
    EXPECT_EQ(Rows(*window).size(), 13u);

    prompts.ExpectMessage("修复将：", MsgAnswer::Yes);
    window->btnRepair->click();
    const std::string question = prompts.last().text;
    EXPECT_NE(question.find("把 2 个没有记录的文件作为文档收入顶层文件夹「找回的文档」"), std::string::npos);
    EXPECT_NE(question.find("给 1 个编号重复的文档新的编号和各自的文件"), std::string::npos);
    EXPECT_NE(question.find("把编号计数器提高到 21"), std::string::npos);
    EXPECT_EQ(prompts.last().buttons, MsgButtons::YesNo);
    EXPECT_EQ(prompts.last().defaultAnswer, MsgAnswer::No);

    // What a repair cannot mend stays listed.
    EXPECT_EQ(Rows(*window), (std::vector<std::string>{
                                 "缺少文件的文档（1）",
                                 "  说明 甲 说明_7.doc 7",
                                 "没有记录的文件（0）",
                                 "编号重复的文档（0）",
                                 "共用一个文件的文档（0）",
                                 "不能作为文件名的名称（0）",
                                 "编号计数器落后于使用中的编号（0）",
                                 "编号计数器接近编号的尽头（0）",
                                 "历史版本损坏（0）",
                             }));
    EXPECT_NE(window->lblSummary->text().toStdString().find("已修复"), std::string::npos);
    EXPECT_NE(window->lblSummary->text().toStdString().find("无法自动修复"), std::string::npos);
    EXPECT_FALSE(window->btnRepair->isEnabled());
    window->btnClose->click();
    return ModalResult(*window);
  });
  frm->TriggerItem("N_CheckLibrary");
  EXPECT_TRUE(prompts.Done());

  // The tree shows the repaired library, which is saved, its history ended.
  EXPECT_EQ(Captions(NodeAt({})), (std::vector<std::string>{"财务", "说明", "报告", "新", "找回的文档"}));
  EXPECT_EQ(Captions(NodeAt({"找回的文档"})), (std::vector<std::string>{"外来", "记事"}));
  EXPECT_TRUE(FileExists(LibDir() + "记事_22.txt")) << "found again with its extension";
  EXPECT_EQ(ReadFile(DocPath("报告", 21, DtDoc)), "报告 content");
  EXPECT_EQ(ReadFile(DocPath("外来", 20, DtDoc)), "found");
  EXPECT_FALSE(App().CurLib->Modified());
  EXPECT_FALSE(frm->Item("N_Undo")->isEnabled());
  ASSERT_EQ(KeptFiles().size(), 1u);
  EXPECT_EQ(ReadFile(KeptFiles()[0]), saved);
  std::unique_ptr<Library> reread = Library::Load("甲", DataDir(), false);
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(Names(&reread->Records()), (std::vector<std::string>{"财务", "说明", "报告", "新", "找回的文档"}));
}

TEST_F(CheckLibraryTest, EveryRowShowsItsWholeText) {
  AddDoc(Root(), "二〇二六年第一季度华东区供应商合同及补充协议汇总（修订稿）", DtDoc, 30, false);
  frm->RebuildTree();
  ScriptedPrompts prompts;
  prompts.ExpectExec("TCheckFrm", [](ModalDialog& m) {
    auto* window = DialogOf<TCheckFrm>(m);
    window->show();
    QTreeWidget* list = window->Findings;
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    const QFontMetrics metrics(list->font());
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
      const int indent = (*it)->parent() ? list->indentation() : 0;
      for (int column = 0; column < list->columnCount(); ++column) {
        const QString text = (*it)->text(column);
        EXPECT_GE(list->columnWidth(column), metrics.horizontalAdvance(text) + (column == 0 ? indent : 0))
            << text.toStdString();
      }
    }
    return kModalCancel;
  });
  frm->TriggerItem("N_CheckLibrary");
  EXPECT_TRUE(prompts.Done());
}

// Each row offers what fits its kind: the record in the tree, the folder its file is
// (or should be) in, and the recycle bin for a file no record names.
TEST_F(CheckLibraryTest, EachRowOffersTheActionsThatFitIt) {
  ScriptedPrompts prompts;
  prompts.ExpectExec("TCheckFrm", [&](ModalDialog& m) {
    auto* window = DialogOf<TCheckFrm>(m);
    struct Case {
      const char* text;
      int column;
      bool show, open, bin;
    };
    const Case cases[] = {
        {"缺少文件的文档（1）", 0, false, false, false},
        {"说明_7.doc", 2, true, true, false},
        {"外来_20.doc", 2, false, true, true},
        {"记事.txt", 2, false, true, true},
        {"合同_5.doc", 2, true, true, false},
        {"编号计数器落后于使用中的编号（1）", 0, false, false, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      SelectRow(*window, c.text, c.column);
      EXPECT_EQ(window->btnShowNode->isEnabled(), c.show);
      EXPECT_EQ(window->btnOpenFolder->isEnabled(), c.open);
      EXPECT_EQ(window->btnToBin->isEnabled(), c.bin);
    }
    for (QPushButton* button : {window->btnShowNode, window->btnOpenFolder, window->btnToBin})
      EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), button->text());

    // The document folder opens in the desktop's file manager.
    SelectRow(*window, "说明_7.doc", 2);
    prompts.ExpectShell(LibDir());
    window->btnOpenFolder->click();

    // A file no record names goes to the recycle bin after its question; No leaves it.
    SelectRow(*window, "记事.txt", 2);
    prompts.ExpectMessage("移到信息库的回收站", MsgAnswer::No);
    window->btnToBin->click();
    EXPECT_TRUE(FileExists(LibDir() + "记事.txt"));
    prompts.ExpectMessage("移到信息库的回收站", MsgAnswer::Yes);
    window->btnToBin->click();
    EXPECT_FALSE(FileExists(LibDir() + "记事.txt"));
    const std::vector<std::string> rows = Rows(*window);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "没有记录的文件（1）"), rows.end());

    // The record is shown in the tree, which the window gives way to.
    SelectRow(*window, "说明_7.doc", 2);
    window->btnShowNode->click();
    EXPECT_EQ(ModalResult(*window), kModalOk);
    return ModalResult(*window);
  });
  frm->TriggerItem("N_CheckLibrary");
  EXPECT_TRUE(prompts.Done());
  ASSERT_NE(Tree()->Selected(), nullptr);
  EXPECT_EQ(Tree()->Selected()->Text(), "说明");

  // The file is in the bin as a document, and an undo puts it back.
  const std::vector<BinItem> items = ListBin(*App().CurLib);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "记事");
  ASSERT_TRUE(frm->Item("N_Undo")->isEnabled());
  Command("N_Undo");
  EXPECT_EQ(ReadFile(LibDir() + "记事.txt"), "notes");
  EXPECT_TRUE(ListBin(*App().CurLib).empty());
}

TEST_F(CheckLibraryTest, ADamagedVersionIsToldButIsNoProblemOfTheLibrarys) {
  // The sweep at the window's opening takes each document's file as its first version.
  const auto* watcher = frm->findChild<VersionWatcher*>("VersionWatcher");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->Sweeping(); }, 5000));
  const std::vector<Version> versions = App().CurLib->Versions().Versions(6);
  ASSERT_EQ(versions.size(), 1u);
  for (const std::string& chunk : versions[0].chunks)
    WriteFile(LibDir() + ".版本/objects/" + chunk.substr(0, 2) + "/" + chunk, "damaged");

  ScriptedPrompts prompts;
  prompts.ExpectExec("TCheckFrm", [&](ModalDialog& m) {
    auto* window = DialogOf<TCheckFrm>(m);
    const std::vector<std::string> rows = Rows(*window);
    EXPECT_EQ(rows.size(), 14u);
    EXPECT_EQ(std::vector<std::string>(rows.end() - std::min<size_t>(rows.size(), 2), rows.end()),
              (std::vector<std::string>{"历史版本损坏（1）", "  季度（版本 1）  季度_6.xls 6"}));
    const std::string summary = window->lblSummary->text().toStdString();
    EXPECT_NE(summary.find("发现 6 个问题"), std::string::npos) << summary;
    EXPECT_NE(summary.find("另有 1 个历史版本已损坏"), std::string::npos) << summary;
    // What a repair would do is the same as without it.
    prompts.ExpectMessage("修复将：", MsgAnswer::No);
    window->btnRepair->click();
    EXPECT_EQ(prompts.last().text.find("版本"), std::string::npos);
    return kModalCancel;
  });
  frm->TriggerItem("N_CheckLibrary");
  EXPECT_TRUE(prompts.Done());
}

TEST_F(CheckLibraryTest, AReadOnlyLibraryIsCheckedButNotRepaired) {
  App().CurLib->SetReadOnly(true);
  ScriptedPrompts prompts;
  prompts.ExpectExec("TCheckFrm", [](ModalDialog& m) {
    auto* window = DialogOf<TCheckFrm>(m);
    EXPECT_FALSE(window->btnRepair->isEnabled());
    EXPECT_NE(window->lblSummary->text().toStdString().find("只读"), std::string::npos);
    SelectRow(*window, "记事.txt", 2);
    EXPECT_FALSE(window->btnToBin->isEnabled());
    EXPECT_TRUE(window->btnOpenFolder->isEnabled());
    return kModalCancel;
  });
  frm->TriggerItem("N_CheckLibrary");
  EXPECT_TRUE(KeptFiles().empty());
}

TEST_F(CheckLibraryTest, WithoutAWorkspaceThereIsNothingToCheck) {
  EXPECT_TRUE(mainFrame.enabledItems["N_CheckLibrary"]);
  CloseWindow();
  EXPECT_FALSE(mainFrame.enabledItems["N_CheckLibrary"]);
}

}  // namespace
