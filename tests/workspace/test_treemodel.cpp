// The item model of the library tree, checked by Qt's model tester while the
// workspace's commands add, insert, delete, move and rebuild nodes, while deferred
// children are built, and while the tree is built in full and cleared.
#include <QAbstractItemModelTester>
#include <QtGlobal>

#include "scriptedprompts.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

namespace {

// Every warning of the model tester fails the test that caused it.
std::vector<std::string>* g_warnings = nullptr;

void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (g_warnings && type != QtDebugMsg && type != QtInfoMsg) g_warnings->push_back(message.toStdString());
}

class TreeModelTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    // 财务 holds a folder with documents, so that its children are deferred.
    Plant("财务(2026(合同:5 季度.xls:6)) 人事 说明:7");
    GetMaxId(Root());
    static_cast<TAttOb*>(Root().AttOb.get())->ID = 8;
    g_warnings = &warnings;
    previous = qInstallMessageHandler(CollectWarnings);
    OpenWindow();
    tester = std::make_unique<QAbstractItemModelTester>(Tree()->model(),
                                                        QAbstractItemModelTester::FailureReportingMode::Warning);
  }
  void TearDown() override {
    tester.reset();
    WorkspaceTest::TearDown();
    qInstallMessageHandler(previous);
    g_warnings = nullptr;
    EXPECT_TRUE(warnings.empty()) << warnings.front();
  }
  void Select(const std::vector<std::string>& path) {
    TMyTreeNode* node = NodeAt(path);
    ASSERT_NE(node, nullptr);
    node->SetSelected(true);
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
  const QModelIndex year = model->index(0, 0, finance);  // builds 财务's children on demand
  EXPECT_EQ(model->rowCount(year), 2);
  Command("N_FullExpand");
  Command("N_FullCollapse");
  Command("mm_OneLevel");
  EXPECT_EQ(Tree()->Items().Count(), 7);
  Tree()->Items().Clear();
  EXPECT_EQ(model->rowCount(), 0);
  frm->RebuildTree();
  EXPECT_EQ(model->rowCount(model->index(0, 0)), 3);
}

}  // namespace
