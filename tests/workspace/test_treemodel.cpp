// The item model of the library tree, checked by Qt's model tester while the
// workspace's commands add, insert, delete, move and rebuild nodes, while deferred
// children are built, and while the tree is built in full and cleared; and the tree
// following the records through commands, undo, redo and the core's own changes.
#include <gtest/gtest-spi.h>

#include <QAbstractItemModelTester>
#include <QtGlobal>
#include <functional>

#include "library/nodeops.h"
#include "scriptedprompts.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

namespace {

// Every warning of the model tester fails the test that caused it.
std::vector<std::string>* g_warnings = nullptr;

// Collects warnings, criticals and fatals, but only while g_warnings points at a test's list.
// Debug and info messages are ignored so that ordinary logging does not fail a test.
void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (g_warnings && type != QtDebugMsg && type != QtInfoMsg) g_warnings->push_back(message.toStdString());
}

class TreeSampleTest : public WorkspaceTest {
 protected:
  // Plants the sample library before the window opens, so the window builds its tree from these
  // records.
  void SetUp() override {
    WorkspaceTest::SetUp();
    MakeSample();
    OpenWindow();
  }
  // 财务 holds a folder with documents, so that its children are deferred.
  void MakeSample() {
    // Parentheses hold a folder's children, and ":n" gives a document its record id. 说明:7 is the
    // id the check below reports.
    Plant("财务(2026(合同:5 季度.xls:6)) 人事 说明:7");
    GetMaxId(Root());
    // The root's ID is set to 8, one above the largest planted id, 7.
    static_cast<TAttOb*>(Root().AttOb.get())->ID = 8;
  }
  void Select(const std::vector<std::string>& path) {
    TMyTreeNode* node = NodeAt(path);
    ASSERT_NE(node, nullptr);
    // Selecting through the node is how the commands that follow learn which node to act on.
    node->SetSelected(true);
  }
};

// The model tester asks for every row, so that every node is made.
class TreeModelTest : public TreeSampleTest {
 protected:
  // TreeSampleTest::SetUp is not called here, because the handler must be installed before
  // OpenWindow. That way, warnings raised while the window builds its tree are caught too.
  void SetUp() override {
    WorkspaceTest::SetUp();
    MakeSample();
    g_warnings = &warnings;
    previous = qInstallMessageHandler(CollectWarnings);
    OpenWindow();
    // Warning mode makes the tester report each fault as a Qt warning, which the installed handler
    // collects, instead of aborting.
    tester = std::make_unique<QAbstractItemModelTester>(Tree()->model(),
                                                        QAbstractItemModelTester::FailureReportingMode::Warning);
  }
  void TearDown() override {
    // The tester is destroyed first, so it stops watching the model before the base TearDown
    // closes the window.
    tester.reset();
    WorkspaceTest::TearDown();
    // The previous handler is restored only after teardown, so warnings raised while the window
    // closes are still collected.
    qInstallMessageHandler(previous);
    g_warnings = nullptr;
    // gtest streams the message only when the expectation fails, so front() is never read from an
    // empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
  }

  std::vector<std::string> warnings;
  QtMessageHandler previous = nullptr;
  std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(TreeModelTest, CommandsKeepTheModelConsistent) {
  ScriptedPrompts prompts;
  Select({"人事"});
  prompts.ExpectInput("请输入文件夹名称", "新");
  Command("N_AddNode");
  Select({"人事"});
  prompts.ExpectInput("请输入文件夹名称", "插入");
  Command("N_InsertNode");
  Select({"财务"});
  prompts.ExpectInput("Word文档名称", "空");
  Command("N_NewBlankWord");
  Select({"财务", "2026"});
  Command("N_MoveDown");  // a rebuild
  Select({"人事"});
  Command("N_MoveUp");
  Select({"人事"});
  Command("N_Copy");
  Select({"说明"});
  Command("N_Paste");
  Select({"人事"});
  prompts.ExpectMessage("移到回收站", MsgAnswer::Yes);
  Command("N_DleNode");
  EXPECT_EQ(Captions(NodeAt({})), (std::vector<std::string>{"财务", "插入", "人事", "说明"}));
}

TEST_F(TreeModelTest, DeferredChildrenFullBuildAndClearKeepTheModelConsistent) {
  QAbstractItemModel* model = Tree()->model();
  const QModelIndex root = model->index(0, 0);
  const QModelIndex finance = model->index(0, 0, root);
  ASSERT_TRUE(model->hasChildren(finance));
  // Asking for 财务's first child builds its deferred children. 2026 then has two rows: 合同 and
  // 季度.xls.
  const QModelIndex year = model->index(0, 0, finance);  // builds 财务's children on demand
  EXPECT_EQ(model->rowCount(year), 2);
  Command("N_FullExpand");
  Command("N_FullCollapse");
  Command("mm_OneLevel");
  // All seven nodes exist after the full expand: 甲, 财务, 2026, 合同, 季度.xls, 人事 and 说明.
  EXPECT_EQ(Tree()->Items().Count(), 7);
  Tree()->Items().Clear();
  // Clearing the collection must reach the model, so the model reports no rows at all.
  EXPECT_EQ(model->rowCount(), 0);
  frm->RebuildTree();
  // The rebuild restores the root's three top-level rows: 财务, 人事 and 说明.
  EXPECT_EQ(model->rowCount(model->index(0, 0)), 3);
}

TEST_F(TreeModelTest, TheTreeFollowsEveryCommandItsUndoAndItsRedo) {
  ScriptedPrompts prompts;
  struct Step {
    const char* item;
    std::vector<std::string> select;
    std::function<void()> answer;  // the questions the command asks
  };
  const auto none = [] {};
  const Step steps[] = {
      {"N_AddNode", {"人事"}, [&] { prompts.ExpectInput("请输入文件夹名称", "新"); }},
      {"N_InsertNode", {"人事"}, [&] { prompts.ExpectInput("请输入文件夹名称", "插入"); }},
      // Into a folder whose children are not made yet.
      {"N_NewBlankWord", {"财务"}, [&] { prompts.ExpectInput("Word文档名称", "空"); }},
      {"N_EditName", {"财务", "2026"}, [&] { prompts.ExpectInput("新名称", "2027"); }},
      {"N_MoveUp", {"财务", "空"}, none},
      {"N_Copy", {"财务"}, none},
      {"N_Paste", {"说明"}, none},
      {"N_DleNode", {"人事"}, [&] { prompts.ExpectMessage("移到回收站", MsgAnswer::Yes); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.item);
    Select(step.select);
    step.answer();
    ASSERT_TRUE(frm->TriggerItem(step.item));
    // After every command, the tree is compared node by node with the records, so the first
    // command that diverges is the one named in the trace.
    ExpectModelMatchesRecords(frm);
  }
  const std::vector<std::string> done = Captions(NodeAt({}));
  EXPECT_EQ(done, (std::vector<std::string>{"财务", "插入", "财务", "说明"}));
  for (const char* item : {"N_Undo", "N_Redo"}) {
    // Each loop runs until the item reports nothing left to do. Undo empties the history, redo
    // replays all of it, so the end state must equal done.
    while (frm->TriggerItem(item)) {
      // The Undo item's text changes with each step, so the trace names the step that was just
      // taken back or replayed.
      SCOPED_TRACE(frm->Item("N_Undo")->text().toStdString());
      ExpectModelMatchesRecords(frm);
    }
  }
  EXPECT_EQ(Captions(NodeAt({})), done);
  EXPECT_TRUE(prompts.Done());
}

TEST_F(TreeSampleTest, ChangesInAFolderNotYetOpenedAreCountedNotMade) {
  Library& lib = *App().CurLib;
  TMyTreeNode* finance = NodeAt({"财务"});
  // The record bound to the 财务 node; its first child record is 2026.
  TCodeOb& folder = *TTxtFrm::NodeRecord(finance);
  TCodeOb& year = static_cast<TCodeOb&>(*folder.ChildList->ObAt(0));
  struct Step {
    const char* what;
    std::function<void()> run;
    int deferred;
    const char* caption;
  } steps[] = {
      {"a folder added", [&] { ::AddFolder(lib, &folder, "新"); }, 2, "财务"},
      {"a folder added one level deeper", [&] { ::AddFolder(lib, &year, "季"); }, 2, "财务"},
      {"the folder renamed", [&] { RenameNode(lib, folder, "财会"); }, 2, "财会"},
      {"a folder deleted", [&] { ::DeleteNode(lib, *folder.ChildList, 0); }, 1, "财会"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    // 财务 starts with one deferred child, 2026. Adding 新 makes 2. A folder added inside 2026 leaves
    // 财务 at 2. Renaming changes only the caption. Deleting child 0 brings the count to 1.
    EXPECT_EQ(finance->DeferredCount(), step.deferred);
    EXPECT_EQ(finance->Text(), step.caption);
    ExpectModelMatchesRecords(frm);
  }
  // Library changes are undone straight through the core's step list, with no window command, and
  // the tree must still follow.
  while (lib.Steps().CanUndo()) {
    lib.Steps().Undo(lib);
    ExpectModelMatchesRecords(frm);
  }
  EXPECT_EQ(finance->DeferredCount(), 1);
  EXPECT_EQ(finance->Text(), "财务");
  finance->SetExpanded(true);
  // Expanding builds the children, and only 2026 is left once every change is taken back.
  EXPECT_EQ(Captions(finance), std::vector<std::string>{"2026"});
}

// The check itself: each record changed behind the tree's back is found.
TEST_F(TreeSampleTest, TheCheckFindsTheFirstDifferenceFromTheRecords) {
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* found;
  } cases[] = {
      {"a name", [&] { Root().ObAt(2)->Mc = "备注"; }, "甲 / 备注: row 2 shows \"说明\""},
      {"an id", [&] { static_cast<TCodeOb*>(Root().ObAt(2))->ID = 9; }, "甲 / 备注: its node has id 7, not 9"},
      {"a record in a folder not opened", [&] { AddFolder(Children(*static_cast<TCodeOb*>(Root().ObAt(0))), "新"); },
       "甲 / 财务: 1 deferred children for 2 records"},
      {"a record at the top", [&] { AddFolder(Root(), "新"); }, "甲: 3 rows for 4 records"},
      {"a child list", [&] { Children(*static_cast<TCodeOb*>(Root().ObAt(1))); },
       "甲 / 人事: its node is bound to another child list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    // EXPECT_NONFATAL_FAILURE from gtest-spi passes only if the check fails with a message
    // containing the given text.
    EXPECT_NONFATAL_FAILURE(ExpectModelMatchesRecords(frm), c.found);
    // A rebuild brings the tree back in line with the changed records, so the next case starts
    // from a tree that matches.
    frm->RebuildTree();
    ExpectModelMatchesRecords(frm);
  }
}

}  // namespace
