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
    TCodeOb& finance = AddFolder(Root(), "财务");
    TCodeOb& year = AddFolder(Children(finance), "2026");
    AddDoc(Children(year), "合同", DtDoc, 5);
    AddDoc(Children(year), "季度", DtXls, 6);
    AddFolder(Root(), "人事");
    AddDoc(Root(), "说明", DtDoc, 7);
    GetMaxId(Root());
    static_cast<TAttOb*>(Root().AttOb.get())->ID = 8;
    g_warnings = &warnings;
    previous = qInstallMessageHandler(CollectWarnings);
    OpenWindow();
    tester = std::make_unique<QAbstractItemModelTester>(frm->MTV->model(),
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
  frm->N_AddNodeClick();
  Select({"人事"});
  prompts.ExpectInput("请输入文件夹名称", "插入");
  frm->N_InsertNodeClick();
  Select({"财务"});
  prompts.ExpectInput("Word文档名称", "空");
  frm->N_NewBlankWordClick();
  Select({"财务", "2026"});
  frm->N_MoveDownClick();  // a rebuild
  Select({"人事"});
  frm->N_MoveUpClick();
  Select({"人事"});
  frm->N_CopyClick();
  Select({"说明"});
  frm->N_PasteClick();
  Select({"人事"});
  prompts.ExpectMessage("移到回收站", MsgAnswer::Yes);
  frm->N_DleNodeClick();
  EXPECT_EQ(Captions(NodeAt({})), (std::vector<std::string>{"财务", "插入", "人事", "说明"}));
}

TEST_F(TreeModelTest, DeferredChildrenFullBuildAndClearKeepTheModelConsistent) {
  QAbstractItemModel* model = frm->MTV->model();
  const QModelIndex root = model->index(0, 0);
  const QModelIndex finance = model->index(0, 0, root);
  ASSERT_TRUE(model->hasChildren(finance));
  const QModelIndex year = model->index(0, 0, finance);  // builds 财务's children on demand
  EXPECT_EQ(model->rowCount(year), 2);
  frm->N_FullExpandClick();
  frm->N_FullCollapseClick();
  frm->pm_OneLevelClick();
  EXPECT_EQ(frm->MTV->Items().Count(), 7);
  frm->MTV->Items().Clear();
  EXPECT_EQ(model->rowCount(), 0);
  frm->RebuildTree();
  EXPECT_EQ(model->rowCount(model->index(0, 0)), 3);
}

}  // namespace
