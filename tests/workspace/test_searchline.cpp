// The search line of the workspace: typing shows what is found by name and by
// content, Enter or a double-click shows the node in the tree with every folder above
// it open, Esc brings the tree back as it was; scans read by OCR with their progress
// apart; and the index's worker, which a closing window stops at once.
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "library/contentindex.h"
#include "library/nodeops.h"
#include "library/textfilters.h"
#include "platform/fsops.h"
#include "qtapp.h"
#include "scriptedprompts.h"
#include "shell/modal.h"
#include "store/records.h"
#include "testfiles.h"
#include "workspace/searchindexer.h"
#include "workspace/searchline.h"
#include "workspace/snippetdelegate.h"
#include "workspace/unreadablewindow.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

class SearchLineTest : public WorkspaceTest {
 protected:
  // 甲: 甲方合同 holds the text of tests/library/fixtures/contract.doc.
  void SetUp() override {
    WorkspaceTest::SetUp();
    Plant("财务(2026(甲方合同:5)) 合同模板.xls:6 人事");
    std::filesystem::copy_file(PELLICO_SOURCE_DIR "/tests/library/fixtures/contract.doc", DocPath("甲方合同", 5, DtDoc),
                               std::filesystem::copy_options::overwrite_existing);
    OpenWindow();
  }
  TSearchLine* Line() { return frm->findChild<TSearchLine*>("SearchLine"); }
  QLineEdit* Edit() { return Line()->Edit; }
  QTreeWidget* Results() { return Line()->Results; }
  void Type(const QString& text) { Edit()->insert(text); }
  // Each result as "name | folder path | text around the hit".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < Line()->ResultCount(); ++i) {
      const QTreeWidgetItem* item = Results()->topLevelItem(i);
      rows.push_back((item->text(0) + " | " + item->text(1) + " | " + item->text(2)).toStdString());
    }
    return rows;
  }
  // The row after the results that tells something of the search; empty when none.
  std::string Notice() {
    const int count = Results()->topLevelItemCount();
    return count > Line()->ResultCount() ? Results()->topLevelItem(count - 1)->text(0).toStdString() : std::string();
  }
  std::string SelectedText() {
    TMyTreeNode* node = Tree()->Selected();
    return node ? node->Text() : std::string();
  }
};

TEST_F(SearchLineTest, TypingShowsWhatIsFoundInTheTreesPlace) {
  EXPECT_TRUE(Results()->isHidden());
  Type("合同");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"合同模板 | 甲 | ", "甲方合同 | 甲 / 财务 / 2026 | "}));
  EXPECT_FALSE(Results()->isHidden());
  EXPECT_TRUE(Tree()->isHidden());
  EXPECT_FALSE(Results()->topLevelItem(0)->icon(0).isNull());
  Edit()->clear();
  EXPECT_TRUE(Results()->isHidden());
  EXPECT_FALSE(Tree()->isHidden());
}

TEST_F(SearchLineTest, EnterOrADoubleClickSelectsTheNodeWithItsFoldersOpen) {
  struct Case {
    const char* how;
    std::function<void(QLineEdit* edit, QTreeWidget* results)> choose;
  } cases[] = {
      {"Enter in the line", [](QLineEdit* edit, QTreeWidget*) { QTest::keyClick(edit, Qt::Key_Return); }},
      {"Enter in the list",
       [](QLineEdit* edit, QTreeWidget* results) {
         QTest::keyClick(edit, Qt::Key_Down);
         QTest::keyClick(results, Qt::Key_Return);
       }},
      {"double-click",
       [](QLineEdit*, QTreeWidget* results) {
         QCoreApplication::processEvents();  // the list laid out in the tree's place
         const QRect row = results->visualItemRect(results->topLevelItem(0));
         // A double-click arrives as a press, a release, then the double-click.
         QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, row.center());
         QTest::mouseDClick(results->viewport(), Qt::LeftButton, {}, row.center());
       }},
  };
  frm->show();  // rows have a place to click on
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frm));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Command("N_FullCollapse");
    Tree()->SetSelected(NodeAt({"人事"}));
    Type("甲方");
    ASSERT_EQ(Rows().size(), 1u);
    c.choose(Edit(), Results());
    EXPECT_EQ(SelectedText(), "甲方合同");
    EXPECT_TRUE(NodeAt({"财务"})->Expanded());
    EXPECT_TRUE(NodeAt({"财务", "2026"})->Expanded());
    EXPECT_EQ(Edit()->text(), "");
    EXPECT_FALSE(Tree()->isHidden());
  }
}

TEST_F(SearchLineTest, EnterSelectsTheNodeWhenTheRootWasSelected) {
  // As a library opens: the root selected, every folder closed.
  ASSERT_EQ(Tree()->Selected(), Tree()->Items().GetFirstNode());
  ASSERT_FALSE(NodeAt({"财务"})->Expanded());
  Type("甲方");
  QTest::keyClick(Edit(), Qt::Key_Return);
  EXPECT_EQ(SelectedText(), "甲方合同");
  EXPECT_TRUE(NodeAt({"财务"})->Expanded());
  EXPECT_TRUE(NodeAt({"财务", "2026"})->Expanded());
}

TEST_F(SearchLineTest, ASearchWithoutResultsSaysWhyInARowNeverChosen) {
  struct Case {
    const char* typed;
    const char* notice;
  } cases[] = {
      {"没有的词", "没有找到「没有的词」"},
      {"合同 -合同", "没有找到「合同 -合同」"},
      {"-甲方", "只有排除的词，请再加一个要找的词"},
      {"\"\"", "请输入要找的字或词"},
      {"，", "没有找到「，」：内容里不找标点和符号，只找了名称"},
  };
  Tree()->SetSelected(NodeAt({"人事"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(c.typed);
    EXPECT_EQ(Rows(), std::vector<std::string>{});
    EXPECT_EQ(Notice(), c.notice);
    const QTreeWidgetItem* notice = Results()->topLevelItem(0);
    EXPECT_FALSE(notice->flags() & Qt::ItemIsSelectable);
    QTest::keyClick(Edit(), Qt::Key_Down);
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(Edit()->text(), c.typed);  // nothing chosen: the search stays
    Edit()->clear();
    EXPECT_EQ(SelectedText(), "人事");
  }
  Type("合同");
  EXPECT_EQ(Notice(), "");  // results say it all
}

TEST_F(SearchLineTest, TheDocumentsTheIndexCouldNotReadAreListedOnAClick) {
  // Not a PDF: its filter fails.
  const std::string broken = Outside() + "/扫描.pdf";
  WriteFile(broken, "not a PDF");
  const TCodeOb* scan = ImportDocument(*App().CurLib, nullptr, broken);
  ASSERT_TRUE(scan);
  ASSERT_TRUE(QTest::qWaitFor([&] { return mainFrame.links.count(MainFrame::kSearchPanel) > 0; }, 60000));
  EXPECT_EQ(mainFrame.texts[MainFrame::kSearchPanel], "搜索索引：1 个文档无法读取");
  ScriptedPrompts prompts;
  std::vector<std::string> rows;
  prompts.ExpectExec("TUnreadableFrm", [&rows](ModalDialog& m) {
    auto* window = DialogOf<TUnreadableFrm>(m);
    for (int i = 0; window && i < window->Files->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* row = window->Files->topLevelItem(i);
      rows.push_back((row->text(0) + " | " + row->text(1)).toStdString());
    }
    return kModalCancel;
  });
  mainFrame.links[MainFrame::kSearchPanel]();
  EXPECT_EQ(rows, std::vector<std::string>{FileNamePart(App().CurLib->DocFile(*scan)) + " | 无法读取"});
}

TEST(SnippetTextTest, TheHitInBoldAndTheRestEscaped) {
  EXPECT_EQ(SnippetHtml({"a<b> & ", "付款", "</b>"}), "a&lt;b&gt; &amp; <b>付款</b>&lt;/b&gt;");
}

TEST(SnippetTextTest, WhatDoesNotFitGivesWayAndTheHitStaysInSight) {
  EnsureQtApp();  // fonts need the application
  const QFont font;
  QFont boldFont = font;
  boldFont.setBold(true);
  const QFontMetrics plain(font), bold(boldFont);
  const SnippetText snippet{"本合同约定了双方的", "付款", "方式与交货日期，以及违约的责任"};
  const int before = plain.horizontalAdvance(snippet.before);
  const int hit = bold.horizontalAdvance(snippet.hit);
  const int after = plain.horizontalAdvance(snippet.after);
  const auto width = [&](const SnippetText& shown) {
    return plain.horizontalAdvance(shown.before) + bold.horizontalAdvance(shown.hit) +
           plain.horizontalAdvance(shown.after);
  };
  struct Case {
    const char* room;
    int width;
    bool beforeWhole, afterWhole;
  } cases[] = {
      {"all of it", before + hit + after, true, true},
      {"the start and the hit", before + hit + after / 2, true, false},
      {"less than the start and the hit", hit + before / 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    const SnippetText shown = FitSnippet(snippet, plain, bold, c.width);
    EXPECT_EQ(shown.hit, snippet.hit);
    EXPECT_LE(width(shown), c.width);
    EXPECT_EQ(shown.before == snippet.before, c.beforeWhole);
    EXPECT_EQ(shown.after == snippet.after, c.afterWhole);
    if (!c.beforeWhole) {
      EXPECT_TRUE(shown.before.startsWith("…")) << shown.before.toStdString();
    }
  }
}

TEST_F(SearchLineTest, EscReturnsToTheTreeAsItWas) {
  Tree()->SetSelected(NodeAt({"人事"}));
  Type("合同");
  QTest::keyClick(Edit(), Qt::Key_Escape);
  EXPECT_EQ(Edit()->text(), "");
  EXPECT_TRUE(Results()->isHidden());
  EXPECT_FALSE(Tree()->isHidden());
  EXPECT_EQ(SelectedText(), "人事");
  EXPECT_FALSE(NodeAt({"财务"})->Expanded());
}

TEST_F(SearchLineTest, TheMenuItemPutsTheCursorInTheLine) {
  frm->show();
  frm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frm));
  ASSERT_TRUE(frm->TriggerItem("N_Search"));
  EXPECT_TRUE(Edit()->hasFocus());
}

TEST_F(SearchLineTest, ContentIsFoundOnceIndexedAndChangesShowAtOnce) {
  Type("付款");
  // The index is made in the background; the results follow when it is done.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Rows().empty(); }, 60000));
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0].rfind("甲方合同 | 甲 / 财务 / 2026 | ", 0), 0u) << Rows()[0];
  EXPECT_NE(Rows()[0].find("付款方式"), std::string::npos);
  // The hit is drawn in bold where the row says it stands.
  const QTreeWidgetItem* hit = Results()->topLevelItem(0);
  EXPECT_EQ(hit->text(2).mid(hit->data(2, kHitStartRole).toInt(), hit->data(2, kHitLengthRole).toInt()), "付款");
  // The snippet lies beyond a narrow tree: every cell of the row tells it on hovering.
  for (int column = 0; column < Results()->columnCount(); ++column) {
    EXPECT_TRUE(hit->toolTip(column).startsWith("<p>甲 / 财务 / 2026<br>")) << column;
    EXPECT_TRUE(hit->toolTip(column).contains("<b>付款</b>方式")) << column;
  }
  EXPECT_EQ(mainFrame.texts[MainFrame::kSearchPanel], "");

  Edit()->clear();
  Type("合同");
  ASSERT_EQ(Rows().size(), 2u);
  DeleteNode(*App().CurLib, Root(), 1);  // 合同模板
  EXPECT_EQ(Rows(), (std::vector<std::string>{"甲方合同 | 甲 / 财务 / 2026 | "}));
}

TEST_F(SearchLineTest, ALargeLibrarysNamesAreGatheredBetweenEvents) {
  TCodeOb& archive = AddFolder(Root(), "档案");
  for (int32_t id = 100; id < 200100; ++id) AddDoc(Children(archive), "卷宗 " + std::to_string(id), DtDoc, id, false);
  TCodeOb& staff = *FindNodeOb(&Root(), "人事");
  RenameNode(*App().CurLib, staff, "人事处");  // a change: the names are gathered again
  const auto* slices = frm->findChild<QTimer*>("SearchSlices");
  ASSERT_TRUE(slices);
  Type("卷宗 20009");
  // Too many records for one keystroke: the walk goes on between events, and the
  // results come when it is done.
  EXPECT_TRUE(slices->isActive());
  EXPECT_EQ(Rows(), std::vector<std::string>{});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Rows().empty(); }, 60000));
  EXPECT_FALSE(slices->isActive());
  ASSERT_EQ(Rows().size(), 12u);  // 20009, then 120009 and 200090 to 200099: each word anywhere
  EXPECT_EQ(Rows()[11], "卷宗 200099 | 甲 / 档案 | ");

  // Records taken out while a walk is under way (in a step not yet ended, say) start
  // it anew: what it had gathered may point at them.
  RenameNode(*App().CurLib, staff, "人事");
  ASSERT_TRUE(slices->isActive());
  Root().DeleteOb(0);  // 财务, the first records walked
  ASSERT_TRUE(QTest::qWaitFor([&] { return !slices->isActive(); }, 60000));
  Edit()->clear();
  Type("合同");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"合同模板 | 甲 | "}));
  // The records were changed behind the tree's back: it is built anew from them.
  frm->RebuildTree();
}

TEST_F(SearchLineTest, ScansAreReadAndTheirProgressShowsApartFromTheIndexs) {
  TCodeOb& scan = AddDocFile(Root(), "扫描件.png", 9);
  std::filesystem::copy_file(PELLICO_SOURCE_DIR "/tests/library/fixtures/scan.png", App().CurLib->DocFile(scan),
                             std::filesystem::copy_options::overwrite_existing);
  RenameNode(*App().CurLib, *FindNodeOb(&Root(), "人事"), "人事处");  // a change: the documents are listed again
  Type("签字");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Rows().empty(); }, 60000));
  EXPECT_EQ(Rows()[0].rfind("扫描件 | 甲 | ", 0), 0u) << Rows()[0];
  ASSERT_TRUE(QTest::qWaitFor([&] { return mainFrame.texts[MainFrame::kOcrPanel].empty(); }, 60000));
  const std::vector<std::string>& ocr = mainFrame.told[MainFrame::kOcrPanel];
  EXPECT_NE(std::find(ocr.begin(), ocr.end(), "识别文字 0/1"), ocr.end());
  for (const std::string& text : mainFrame.told[MainFrame::kSearchPanel])
    EXPECT_EQ(text.find("识别"), std::string::npos) << text;
  Edit()->clear();
  frm->RebuildTree();  // the scan was added behind the tree's back
}

TEST(SearchIndexerTest, APassEndsTellingWhatCouldNotBeReadAndWhy) {
  TempDir dir;
  WriteFile(dir.Path("报告_1.doc"), "text");
  WriteFile(dir.Path("扫描_2.png"), "picture");
  WriteFile(dir.Path("合同_3.doc"), "text");
  CatchUpOptions options;
  options.filters.commands = {
      {".doc", {"sh", "-c", "case \"$0\" in *报告*) exit 1;; *) echo 合同;; esac", kFileArgument}},
      {".png", {}, FilterCommand::Picture}};
  options.filters.ocr.recognise = {"echo", "扫 描"};
  SearchIndexer indexer(dir.Path("index"), options);
  std::vector<std::string> ocr;
  std::optional<std::vector<UnreadableFile>> unreadable;
  QObject::connect(&indexer, &SearchIndexer::OcrProgress, [&ocr](qulonglong done, qulonglong total) {
    ocr.push_back(std::to_string(done) + "/" + std::to_string(total));
  });
  QObject::connect(&indexer, &SearchIndexer::Done,
                   [&unreadable](const std::vector<UnreadableFile>& files) { unreadable = files; });
  indexer.CatchUp(DocumentList{dir.Root(), {{1, "报告", ".doc"}, {2, "扫描", ".png"}, {3, "合同", ".doc"}}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return unreadable.has_value(); }, 60000));
  EXPECT_EQ(*unreadable, (std::vector<UnreadableFile>{{UnreadableFile::Failed, 1, "报告_1.doc"}}));
  EXPECT_EQ(ocr, (std::vector<std::string>{"0/1", "1/1"}));
}

TEST(SearchIndexerTest, ClosingEndsAHangingFilterAtOnce) {
  // A filter that tells its process and never ends; its time limit is longer than the
  // test may run, so only a kill ends it.
  TempDir dir;
  WriteFile(dir.Path("报告_1.doc"), "text");
  const std::string pidFile = dir.Path("filter.pid");
  CatchUpOptions options;
  options.filters.commands = {{".doc", {"sh", "-c", "echo $$ > '" + pidFile + "'; exec sleep 3600", kFileArgument}}};
  options.filters.timeoutMs = 3600 * 1000;
  auto indexer = std::make_unique<SearchIndexer>(dir.Path("index"), options);
  indexer->CatchUp(DocumentList{dir.Root(), {{1, "报告", ".doc"}}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ReadFile(pidFile).empty(); }, 60000));
  const pid_t filter = std::stoi(ReadFile(pidFile));
  indexer.reset();
  // Ended and reaped: no such process any more.
  EXPECT_EQ(kill(filter, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}
