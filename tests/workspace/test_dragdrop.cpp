// Drops onto the library tree, driven through the view's own drop handling with real
// mime data: nodes of MTV, nodes of the secondary tree TvMB, and files from a file
// manager (text/uri-list).
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>

#include "platform/fsops.h"
#include "scriptedprompts.h"
#include "store/storefile.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

namespace fs = std::filesystem;

// DragDropTest plants 财务 (合同 5, and 明细 holding 深 holding 清单 7), 人事 holding 简历.xls (6), and 说明 (8)
// at the top. The counter is 20, and the window is shown with its events processed so that its
// rows have positions before any point is measured.
class DragDropTest : public WorkspaceTest {
 protected:
  // 甲, the counter 20.
  void SetUp() override {
    WorkspaceTest::SetUp();
    Plant("财务(合同:5 明细(深(清单:7))) 人事(简历.xls:6) 说明:8");
    SetCounter(20);
    OpenWindow();
    frm->show();
    QApplication::processEvents();
  }
  void SetCounter(int32_t value) {
    GetMaxId(Root());
    static_cast<TAttOb*>(Root().AttOb.get())->ID = value;
  }
  // A drop within MTV hands out no ids, so Counter stays at 20 unless a copy of a file is made.
  int32_t Counter() { return GetMaxId(Root()); }

  // The point at the middle of a node's row in MTV, every folder opened first.
  QPoint At(const std::vector<std::string>& path) {
    // FullExpand gives deep nodes such as 清单 a row to aim at, and processEvents lets the view lay
    // out the rows it has just opened.
    Tree()->FullExpand();
    QApplication::processEvents();
    TMyTreeNode* n = NodeAt(path);
    EXPECT_NE(n, nullptr);
    // A missing node is recorded as a failure, and a default point comes back so the test can go
    // on.
    return n ? Tree()->RowCenter(n) : QPoint();
  }
  // Near the bottom of the viewport, below the rows of this short tree. A node of MTV dropped here
  // stays put, while secondary nodes and files dropped here join the end of the top level.
  QPoint BelowTheLastRow() { return QPoint(5, Tree()->viewport()->height() - 2); }

  // Enter, move and drop on MTV's viewport, as the platform's drag does.
  bool Drop(const QMimeData* data, QPoint at) {
    // The events go to the viewport, where an item view takes its drag events.
    QWidget* vp = Tree()->viewport();
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    // A move that is not accepted gets no drop event, and Drop returns false.
    if (!move.isAccepted()) return false;
    // QDropEvent takes a QPointF, unlike the enter and move events.
    QDropEvent drop(QPointF(at), actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &drop);
    return true;
  }
  // A drag of a node of a tree: the drag selects it, then carries its mime data.
  void DragNode(TMyTreeView* tree, TMyTreeNode* node, QPoint at) {
    ASSERT_NE(node, nullptr);
    // The node is selected first, as a real drag selects it.
    node->SetSelected(true);
    // QAbstractItemModel::mimeData returns a new object that the caller owns, so unique_ptr frees
    // it. Its contents are whatever the source tree's model encodes for the node.
    std::unique_ptr<QMimeData> data(tree->model()->mimeData({tree->IndexOf(node)}));
    // Acceptance of the move does not mean a change: drops onto the node itself or onto its
    // descendants are accepted and then refused.
    EXPECT_TRUE(Drop(data.get(), at)) << "MTV accepts every drag";
  }
  void DragInMTV(const std::vector<std::string>& from, QPoint at) {
    TMyTreeNode* node = NodeAt(from);
    DragNode(Tree(), node, at);
  }

  // Caption/Id of each child of an MTV node.
  std::vector<std::string> Ids(const std::vector<std::string>& path) {
    std::vector<std::string> out;
    TMyTreeNode* n = NodeAt(path);
    for (int i = 0; n && i < n->Count(); ++i) out.push_back(n->Item(i)->Text() + "/" + std::to_string(n->Item(i)->Id));
    return out;
  }
  TCodeOb* Record(const std::vector<std::string>& path) { return TTxtFrm::NodeRecord(NodeAt(path)); }
};

// ---- inside MTV ----

TEST_F(DragDropTest, DropOntoADocumentMovesBeforeItWhateverTheSetting) {
  // Setting 1 moves 说明 from the top level, and setting 0 moves 简历 out of 人事. Each goes in just
  // before 合同, so 简历 ends up between 说明 and 合同, and both sources lose their records.
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    SetDelOrgMode(mode);
    const std::vector<std::string> moved =
        mode == 1 ? std::vector<std::string>{"说明"} : std::vector<std::string>{"人事", "简历"};
    DragInMTV(moved, At({"财务", "合同"}));
  }
  EXPECT_EQ(Ids({"财务"}), (std::vector<std::string>{"说明/8", "简历/6", "合同/5", "明细/0"}));
  EXPECT_EQ(Ids({}), (std::vector<std::string>{"财务/0", "人事/0"}));
  EXPECT_EQ(Ids({"人事"}), (std::vector<std::string>{}));
  // Only records move; each file stays under its name and id.
  EXPECT_TRUE(FileExists(DocPath("说明", 8, DtDoc))) << "files stay where they are";
  EXPECT_EQ(Tree()->Selected(), NodeAt({"财务", "简历"})) << "the moved node is selected";
}

TEST_F(DragDropTest, DropOntoAFolderMovesToItsEndOrCopiesWithTheSettingAtZero) {
  SetDelOrgMode(1);
  // With setting 1, a drop onto a folder moves the node to the end of that folder.
  DragInMTV({"说明"}, At({"人事"}));
  EXPECT_EQ(Ids({"人事"}), (std::vector<std::string>{"简历/6", "说明/8"}));
  EXPECT_EQ(Ids({}), (std::vector<std::string>{"财务/0", "人事/0"}));
  // Onto its own folder: to the end of it.
  DragInMTV({"人事", "简历"}, At({"人事"}));
  EXPECT_EQ(Ids({"人事"}), (std::vector<std::string>{"说明/8", "简历/6"}));
  SetDelOrgMode(0);
  // With setting 0, a drop onto a folder copies the record: 简历 stays in 人事 and also appears in 财务
  // with the same id 6.
  DragInMTV({"人事", "简历"}, At({"财务"}));
  EXPECT_EQ(Ids({"人事"}), (std::vector<std::string>{"说明/8", "简历/6"}));
  EXPECT_EQ(Ids({"财务"}), (std::vector<std::string>{"合同/5", "明细/0", "简历/6"}));
  EXPECT_EQ(Counter(), 20) << "a drag hands out no ids";
}

TEST_F(DragDropTest, DropOntoTheRootAppendsAtTheTopLevel) {
  // The moved folder keeps its whole subtree and its ids.
  DragInMTV({"财务", "明细"}, At({}));
  EXPECT_EQ(Ids({}), (std::vector<std::string>{"财务/0", "人事/0", "说明/8", "明细/0"}));
  EXPECT_EQ(Ids({"明细", "深"}), (std::vector<std::string>{"清单/7"}));
  EXPECT_EQ(Ids({"财务"}), (std::vector<std::string>{"合同/5"}));
}

TEST_F(DragDropTest, RefusedAndEmptyDrops) {
  const std::vector<std::string> before = Ids({});
  ScriptedPrompts prompts;
  // Neither a drop onto the node itself nor one below the rows prompts or changes anything; no
  // message is expected for either.
  DragInMTV({"财务"}, At({"财务"}));  // onto itself
  DragInMTV({"财务"}, BelowTheLastRow());
  prompts.ExpectMessage("目录不能拖动到自己的子目录下 !\r\r请重新选择拖动位置 !");
  // Dropping 财务 on a node inside its own subtree is refused with this message, shown without an
  // icon.
  DragInMTV({"财务"}, At({"财务", "明细", "深", "清单"}));
  EXPECT_EQ(prompts.last().text, "目录不能拖动到自己的子目录下 !\r\r请重新选择拖动位置 !");
  EXPECT_EQ(prompts.last().icon, MsgIcon::None);
  prompts.ExpectMessage("跟节点不允许操作");
  // Dragging the root is refused with its own message.
  DragInMTV({}, At({"说明"}));
  EXPECT_EQ(Ids({}), before);
  EXPECT_EQ(Ids({"财务", "明细", "深"}), (std::vector<std::string>{"清单/7"}));
  // A node drag whose source is no tree of this program changes nothing.
  QMimeData forged;
  // A payload that no tree of this program produced; the drop leaves the tree as it was, even with
  // 说明 selected.
  forged.setData(TMyTreeView::kNodeMimeType, "1:42");
  NodeAt({"说明"})->SetSelected(true);
  Drop(&forged, At({"人事"}));
  EXPECT_EQ(Ids({}), before);
}

TEST_F(DragDropTest, ASharedFileStaysUntilItsLastRecordIsDeleted) {
  SetDelOrgMode(0);
  // Setting 0 leaves two records of id 8, one at the top and one in 人事, sharing one file.
  DragInMTV({"说明"}, At({"人事"}));
  ASSERT_EQ(Ids({"人事"}), (std::vector<std::string>{"简历/6", "说明/8"}));
  ScriptedPrompts prompts;
  // Deleting the folder that holds one record keeps the file for the other.
  NodeAt({"人事"})->SetSelected(true);
  prompts.ExpectMessage("请确认是否删除?", MsgAnswer::Yes);
  // Deleting 人事 removes the file of 简历, whose only record was there, and keeps 说明's file for the
  // record at the top.
  Command("N_DleNode");
  EXPECT_FALSE(FileExists(DocPath("简历", 6, DtXls)));
  EXPECT_TRUE(FileExists(DocPath("说明", 8, DtDoc)));
  NodeAt({"说明"})->SetSelected(true);
  prompts.ExpectMessage("请确认是否删除?", MsgAnswer::Yes);
  Command("N_DleNode");
  EXPECT_FALSE(FileExists(DocPath("说明", 8, DtDoc)));
}

// Two records of one id always name one file: the renamed one becomes a document of
// its own, with the counter's id and a copy of the file.
TEST_F(DragDropTest, RenamingOneOfTwoRecordsOfAFileGivesItANewIdAndACopy) {
  SetDelOrgMode(0);
  // With setting 0, 合同 (id 5) now has two records, the second inside 明细.
  DragInMTV({"财务", "合同"}, At({"财务", "明细"}));
  ASSERT_EQ(Ids({"财务", "明细"}), (std::vector<std::string>{"深/0", "合同/5"}));
  ScriptedPrompts prompts;
  NodeAt({"财务", "明细", "合同"})->SetSelected(true);
  prompts.ExpectInput("新名称", "协议");
  // The renamed record takes the counter's 20 and a copy of the file under its new name; the other
  // record and file of id 5 stay, and the counter moves to 21.
  Command("N_EditName");
  EXPECT_EQ(ReadFile(DocPath("合同", 5, DtDoc)), "合同 content");
  EXPECT_EQ(ReadFile(DocPath("协议", 20, DtDoc)), "合同 content");
  EXPECT_EQ(Ids({"财务", "明细"}), (std::vector<std::string>{"深/0", "协议/20"}));
  EXPECT_EQ(Ids({"财务"}), (std::vector<std::string>{"合同/5", "明细/0"}));
  EXPECT_EQ(Counter(), 21);
}

// ---- from the secondary tree ----

class SecondaryDropTest : public DragDropTest {
 protected:
  // 乙
  //   资料              folder
  //     图纸 (3)        Word
  //     子              folder
  //       表 (4)        Excel
  //   附件 (9)          Word
  void SetUp() override {
    // Builds the secondary library 乙 in memory, saves it once and keeps its bytes so TearDown can
    // check that no drop wrote to it, then shows it beside MTV.
    DragDropTest::SetUp();
    auto lib = std::make_unique<TCodeList>();
    TCodeOb& data = AddFolder(*lib, "资料");
    AddSecondaryDoc(Children(data), "图纸", DtDoc, 3);
    TCodeOb& sub = AddFolder(Children(data), "子");
    AddSecondaryDoc(Children(sub), "表", DtXls, 4);
    AddSecondaryDoc(*lib, "附件", DtDoc, 9);
    ASSERT_TRUE(SaveFile(*lib, LibraryFile("乙"), kProgressMax, false));
    secondaryFile = ReadFile(LibraryFile("乙"));
    frm->ShowSecondaryLibrary(std::make_unique<Library>("乙", DataDir(), std::move(lib)));
    SecondaryTree()->FullExpand();
  }
  void TearDown() override {
    EXPECT_EQ(ReadFile(LibraryFile("乙")), secondaryFile) << "the secondary library is never written";
    DragDropTest::TearDown();
  }
  std::string SecondaryPath(const std::string& name, int id, TDocType kind) {
    // Secondary files lie under AppDir rather than DataDir; every kind other than DtXls maps to
    // .doc.
    return AppDir() + "信息库文件/乙/" + name + "_" + std::to_string(id) + (kind == DtXls ? ".xls" : ".doc");
  }
  void AddSecondaryDoc(tvrlist& list, const std::string& name, TDocType kind, int id) {
    AddDoc(list, name, kind, id, false);
    // Each source file holds "乙的" plus its name, so a copied file can be told from a leftover one.
    WriteFile(SecondaryPath(name, id, kind), "乙的" + name);
  }
  TMyTreeNode* Secondary(const std::vector<std::string>& path) {
    // Walks down from the secondary root by caption. Once a caption is not found, node becomes
    // null and stays null for the rest of the path.
    TMyTreeNode* node = SecondaryTree()->Items().GetFirstNode();
    for (const std::string& caption : path) {
      TMyTreeNode* found = nullptr;
      for (int i = 0; node && i < node->Count() && !found; ++i)
        if (node->Item(i)->Text() == caption) found = node->Item(i);
      node = found;
    }
    return node;
  }
  void DragFromSecondary(const std::vector<std::string>& from, QPoint at) {
    DragNode(SecondaryTree(), Secondary(from), at);
  }
  std::string secondaryFile;
};

TEST_F(SecondaryDropTest, ADocumentDroppedOnADocumentJoinsTheEndOfItsFolder) {
  // A secondary document dropped on a document of MTV goes to the end of that folder, not before
  // the target as a move inside MTV does. It gets id 20 and a copy of its file, and the source
  // file and record stay.
  DragFromSecondary({"资料", "图纸"}, At({"财务", "合同"}));
  EXPECT_EQ(Ids({"财务"}), (std::vector<std::string>{"合同/5", "明细/0", "图纸/20"}));
  EXPECT_EQ(ReadFile(DocPath("图纸", 20, DtDoc)), "乙的图纸");
  EXPECT_TRUE(FileExists(SecondaryPath("图纸", 3, DtDoc)));
  EXPECT_EQ(static_cast<TCodeOb*>(frm->SecondaryLibrary()->Records().ObAt(0))->ChildList->ObAt(0)->Mc, "图纸");
  // The same document twice: two copies with their own ids.
  DragFromSecondary({"附件"}, BelowTheLastRow());
  DragFromSecondary({"附件"}, BelowTheLastRow());
  EXPECT_EQ(Ids({}), (std::vector<std::string>{"财务/0", "人事/0", "说明/8", "附件/21", "附件/22"}));
  EXPECT_EQ(Counter(), 23);
}

TEST_F(SecondaryDropTest, TheSecondaryRootArrivesAsOneFolderNamedAfterItsLibrary) {
  // With the counter at 0 and a leftover file at 表's id 2, the ids go out in tree order: 图纸 1, 表 3
  // (2 is passed over), 附件 4, and the counter ends at 5.
  SetCounter(0);
  WriteFile(DocPath("表", 2, DtXls), "left over");
  DragFromSecondary({}, At({"人事"}));
  EXPECT_EQ(Ids({"人事"}), (std::vector<std::string>{"简历/6", "乙/0"}));
  EXPECT_EQ(Ids({"人事", "乙"}), (std::vector<std::string>{"资料/0", "附件/4"}));
  EXPECT_EQ(Ids({"人事", "乙", "资料"}), (std::vector<std::string>{"图纸/1", "子/0"}));
  EXPECT_EQ(Ids({"人事", "乙", "资料", "子"}), (std::vector<std::string>{"表/3"}));
  EXPECT_EQ(ReadFile(DocPath("图纸", 1, DtDoc)), "乙的图纸");
  EXPECT_EQ(ReadFile(DocPath("表", 2, DtXls)), "left over");
  EXPECT_EQ(ReadFile(DocPath("表", 3, DtXls)), "乙的表");
  EXPECT_EQ(ReadFile(DocPath("附件", 4, DtDoc)), "乙的附件");
  EXPECT_EQ(Counter(), 5);
}

TEST_F(SecondaryDropTest, LeftoverFileIsSkipped) {
  // A leftover file at id 20 pushes 附件 to 21, and the leftover keeps its contents.
  WriteFile(DocPath("附件", 20, DtDoc), "left over");
  DragFromSecondary({"附件"}, At({"财务"}));
  EXPECT_EQ(Ids({"财务"}), (std::vector<std::string>{"合同/5", "明细/0", "附件/21"}));
  EXPECT_EQ(ReadFile(DocPath("附件", 20, DtDoc)), "left over");
}

TEST_F(SecondaryDropTest, FailedCopiesAreToldWithTheirTwoTitles) {
  // Both sources are removed, so the copies fail. The message title differs between a single
  // document and a folder, and each record is still added without a file.
  fs::remove(SecondaryPath("附件", 9, DtDoc));
  fs::remove(SecondaryPath("表", 4, DtXls));
  ScriptedPrompts prompts;
  prompts.ExpectMessage("拷贝文件出错！");
  DragFromSecondary({"附件"}, At({"说明"}));
  EXPECT_EQ(prompts.last().title, "Talvik提示");
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  prompts.ExpectMessage("拷贝文件出错！");
  DragFromSecondary({"资料"}, At({"说明"}));
  EXPECT_EQ(prompts.last().title, "Morv 提示");
  // 说明 is a document at the top level, so both drops join the end of the top level; inside 资料, 图纸
  // takes 21 and 表 takes 22.
  EXPECT_EQ(Ids({}), (std::vector<std::string>{"财务/0", "人事/0", "说明/8", "附件/20", "资料/0"}));
  EXPECT_EQ(Ids({"资料", "子"}), (std::vector<std::string>{"表/22"}));
  EXPECT_FALSE(FileExists(DocPath("附件", 20, DtDoc)));
}

TEST_F(SecondaryDropTest, TheSecondaryTreeTakesNoDrops) {
  // MTV's own mime data offered to the secondary tree's viewport is not even accepted on entry.
  std::unique_ptr<QMimeData> data(Tree()->model()->mimeData({Tree()->IndexOf(NodeAt({"说明"}))}));
  QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(SecondaryTree()->viewport(), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

// ---- files from a file manager ----

TEST_F(DragDropTest, DroppedFilesAreImportedOnceEachInOrder) {
  // The files lie outside the library. 数据.XLS in capitals is still taken as Excel, the second
  // 报告.doc is dropped as a duplicate, and notes.txt is taken with its own extension.
  const std::string dir = Outside();
  WriteFile(dir + "报告.doc", "a report");
  WriteFile(dir + "数据.XLS", "some data");
  WriteFile(dir + "notes.txt", "text");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir + "报告.doc")),
                QUrl::fromLocalFile(QString::fromStdString(dir + "数据.XLS")),
                QUrl::fromLocalFile(QString::fromStdString(dir + "报告.doc")),
                QUrl::fromLocalFile(QString::fromStdString(dir + "notes.txt"))});
  ScriptedPrompts prompts;
  // Onto a document: into its folder. Any file is taken, with its extension.
  EXPECT_TRUE(Drop(&data, At({"人事", "简历"})));
  EXPECT_EQ(Ids({"人事"}), (std::vector<std::string>{"简历/6", "报告/20", "数据/21", "notes/22"}));
  EXPECT_EQ(ReadFile(DocPath("报告", 20, DtDoc)), "a report");
  EXPECT_EQ(ReadFile(DocPath("数据", 21, DtXls)), "some data");
  // A file of another kind is stored as its name, underscore and id, with its own extension, in
  // the library folder.
  EXPECT_EQ(ReadFile(LibDir() + "notes_22.txt"), "text");
  EXPECT_EQ(Counter(), 23);
  QMimeData one;
  one.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir + "报告.doc"))});
  // A single file dropped below the rows joins the end of the top level with the next id, 23.
  EXPECT_TRUE(Drop(&one, BelowTheLastRow()));
  EXPECT_EQ(Ids({}).back(), "报告/23");
}
