// The workspace window: layout and menus, building the tree from the records, the
// location line, expansion commands, hints, and saving on close.
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStatusTipEvent>

#include "platform/fsops.h"
#include "scriptedprompts.h"
#include "store/storefile.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

namespace {

// Reads the location line, the plain-text edit named Memo, as a std::string.
std::string MemoText(TTxtFrm* frm) { return frm->findChild<QPlainTextEdit*>("Memo")->toPlainText().toStdString(); }

// Every node of MTV in pre-order as "caption/Id", indented by level.
std::vector<std::string> Shape(TTxtFrm* frm) {
  std::vector<std::string> out;
  TMyTreeNodes& items = frm->findChild<TMyTreeView*>("MTV")->Items();
  // Items are walked by index, which gives pre-order. Level() sets the indent, two spaces per
  // level.
  for (int i = 0; i < items.Count(); ++i) {
    TMyTreeNode* n = items.Item(i);
    out.push_back(std::string(n->Level() * 2, ' ') + n->Text() + "/" + std::to_string(n->Id));
  }
  return out;
}

}  // namespace

// Fixture for the workspace window. Its sample library is planted in the current library before
// the window is opened.
class WorkspaceWindowTest : public WorkspaceTest {
 protected:
  // 甲, its two folders with children marked open.
  void MakeSample() {
    // A name followed by parentheses is a folder holding those children; a ":n" suffix sets the
    // record's Id, and ".xls" makes an Excel document. The Shape listing in the build test shows
    // the result.
    Plant("财务(报表(年报:3) 季度.xls:4) 合同:12 空");
    // Marked open only to show, in the build test, that these flags do not decide which folders
    // start expanded.
    RecordAt({"财务"})->IsExpand = true;
    RecordAt({"财务", "报表"})->IsExpand = true;
  }
};

TEST_F(WorkspaceWindowTest, EmptyLibraryOpensWithTheRootAloneAndGetsACounter) {
  // The root has no records, so the library starts out empty.
  ASSERT_EQ(Root().AttOb, nullptr);
  OpenWindow();
  EXPECT_EQ(frm->windowTitle().toStdString(), LibName());
  EXPECT_EQ(App().TxtFrm, frm);
  TMyTreeNodes& items = Tree()->Items();
  ASSERT_EQ(items.Count(), 1);
  EXPECT_EQ(items.Item(0)->Text(), LibName());
  EXPECT_EQ(Tree()->Selected(), items.Item(0));
  EXPECT_EQ(MemoText(frm), "根节点，即信息库名称");
  EXPECT_EQ(frm->findChild<QPlainTextEdit*>("Memo")->font(), frm->font()) << "the location line in the window's font";
  // Opening the window gives even an empty library an id counter that starts from 1.
  EXPECT_EQ(GetMaxId(Root()), 1);
  EXPECT_TRUE(App().SaveOnClose);
  // Paste stays disabled, both in the window and in the main frame, until something has been
  // copied.
  EXPECT_FALSE(frm->Item("N_Paste")->isEnabled());
  EXPECT_EQ(mainFrame.enabledItems["N_Paste"], false);
  EXPECT_EQ(mainFrame.widths[0], 283);
  // Closing the secondary library is disabled while none is open.
  EXPECT_FALSE(frm->Item("N_CloseFS")->isEnabled());
}

TEST_F(WorkspaceWindowTest, BuildShowsRootOpenFirstLevelVisibleAndFoldersClosed) {
  MakeSample();
  OpenWindow();
  TMyTreeView* mtv = Tree();
  TMyTreeNode* root = mtv->Items().GetFirstNode();
  // The root node and the view agree that the root is expanded, which leaves the first level
  // visible.
  EXPECT_TRUE(root->Expanded());
  EXPECT_TRUE(mtv->isExpanded(mtv->IndexOf(root)));
  EXPECT_EQ(Captions(root), (std::vector<std::string>{"财务", "合同", "空"}));
  // IsExpand of the records is not read.
  EXPECT_FALSE(NodeAt({"财务"})->Expanded());
  EXPECT_FALSE(mtv->isExpanded(mtv->IndexOf(NodeAt({"财务"}))));
  EXPECT_FALSE(NodeAt({"财务", "报表"})->Expanded());
  // Folders show Id 0, and documents show their planted Ids.
  EXPECT_EQ(Shape(frm), (std::vector<std::string>{"甲/0", "  财务/0", "    报表/0", "      年报/3", "    季度/4",
                                                  "  合同/12", "  空/0"}));
}

TEST_F(WorkspaceWindowTest, NodesAreBoundToTheirRecords) {
  MakeSample();
  OpenWindow();
  TMyTreeNode* root = NodeAt({});
  EXPECT_EQ(root->ChildList(), &Root());
  // The root's record is a folder placeholder with an empty name that belongs to no list, so it is
  // never saved with the records.
  ASSERT_NE(TTxtFrm::NodeRecord(root), nullptr) << "the root is bound to a placeholder folder record";
  EXPECT_EQ(TTxtFrm::NodeRecord(root)->Mc, "");
  EXPECT_EQ(Root().IndexOf(TTxtFrm::NodeRecord(root)), -1);
  struct Case {
    std::vector<std::string> path;
    int id, image, selectedImage;
    bool hasList;
  } cases[] = {
      {{"财务"}, 0, 2, 3, true},          {{"财务", "报表", "年报"}, 3, 6, 8, false},
      {{"财务", "季度"}, 4, 7, 8, false}, {{"合同"}, 12, 6, 8, false},
      {{"空"}, 0, 2, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.back());
    TMyTreeNode* n = NodeAt(c.path);
    ASSERT_NE(n, nullptr);
    TCodeOb* record = TTxtFrm::NodeRecord(n);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Mc, n->Text());
    EXPECT_EQ(n->Id, c.id);
    EXPECT_EQ(n->ImageIndex(), c.image);
    EXPECT_EQ(n->SelectedIndex(), c.selectedImage);
    EXPECT_EQ(n->ChildList(), record->ChildList.get());
    EXPECT_EQ(n->ChildList() != nullptr, c.hasList);
    // Each node's position among its siblings equals its record's index in the parent's list, so
    // the tree's order mirrors the records' order.
    EXPECT_EQ(n->Parent()->ChildList()->IndexOf(record), n->Index());
  }
}

TEST_F(WorkspaceWindowTest, LocationLineFollowsTheSelection) {
  MakeSample();
  OpenWindow();
  NodeAt({"财务"})->SetSelected(true);
  EXPECT_EQ(MemoText(frm), "文件夹");
  NodeAt({"合同"})->SetSelected(true);
  // A document's line gives its file path in the library folder, built from its name and Id plus
  // the extension for its type.
  EXPECT_EQ(MemoText(frm), "文档位置：" + AppDir() + "信息库文件/甲/合同_12.doc");
  NodeAt({"财务", "季度"})->SetSelected(true);
  EXPECT_EQ(MemoText(frm), "文档位置：" + AppDir() + "信息库文件/甲/季度_4.xls");
  NodeAt({})->SetSelected(true);
  EXPECT_EQ(MemoText(frm), "根节点，即信息库名称");
}

// A library opened from a result of the ledger's search shows that node, its
// folders opened; one no longer there leaves the root selected.
TEST_F(WorkspaceWindowTest, TheNodeFoundInTheLedgerIsSelectedAtOpen) {
  Plant("财务(报表(年报:3) 季度.xls:4) 合同:12");
  const struct {
    int32_t id;
    std::string name;
    std::vector<std::string> path;
    std::string selected;
  } cases[] = {
      {3, "年报", {"财务", "报表"}, "年报"},
      {0, "报表", {"财务"}, "报表"},
      {99, "没有", {}, "甲"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FoundNode found;
    found.id = c.id;
    found.name = c.name;
    found.path = c.path;
    App().SelectAtOpen = found;
    OpenWindow();
    ASSERT_NE(Tree()->Selected(), nullptr);
    EXPECT_EQ(Tree()->Selected()->Text(), c.selected);
    // The request is used up once the window opens, so a later open selects nothing special.
    EXPECT_FALSE(App().SelectAtOpen.has_value());
    CloseWindow();
    // Closing clears CurLib, so each case reloads a fresh library and plants the same records
    // again.
    App().CurLib = std::make_unique<Library>(LibName(), DataDir(), nullptr);
    Plant("财务(报表(年报:3) 季度.xls:4) 合同:12");
  }
}

TEST_F(WorkspaceWindowTest, ExpansionCommands) {
  MakeSample();
  OpenWindow();
  TMyTreeView* mtv = Tree();
  const auto open = [&](const std::vector<std::string>& path) {
    TMyTreeNode* n = NodeAt(path);
    // Every check also confirms that the view's expanded state matches the node's.
    EXPECT_EQ(n->Expanded(), mtv->isExpanded(mtv->IndexOf(n))) << "the view agrees with the node";
    return n->Expanded();
  };
  ASSERT_TRUE(frm->TriggerItem("N_FullExpand"));
  EXPECT_TRUE(open({}));
  EXPECT_TRUE(open({"财务"}));
  EXPECT_TRUE(open({"财务", "报表"}));
  ASSERT_TRUE(frm->TriggerItem("N_FullCollapse"));
  EXPECT_FALSE(open({}));
  EXPECT_FALSE(open({"财务"}));
  EXPECT_FALSE(open({"财务", "报表"}));
  // One level after all: the first level closes, what lies below stays open inside it.
  ASSERT_TRUE(frm->TriggerItem("N_FullExpand"));
  // After a full expansion, one level closes the first level but leaves deeper folders expanded.
  // Reopening 财务 therefore shows 报表 already open.
  ASSERT_TRUE(frm->TriggerItem("mm_OneLevel"));
  EXPECT_TRUE(open({}));
  EXPECT_FALSE(open({"财务"}));
  EXPECT_TRUE(open({"财务", "报表"}));
  NodeAt({"财务"})->SetExpanded(true);
  EXPECT_TRUE(open({"财务", "报表"}));
}

TEST_F(WorkspaceWindowTest, MenusHoldEveryItemInOrder) {
  OpenWindow();
  const auto listing = [](QMenu* menu) {
    std::vector<std::string> out;
    for (QAction* a : menu->actions()) {
      // Each entry is listed as its object name and its text, or "-" for a separator, with any
      // submenu's items in brackets. Both order and wording are checked.
      std::string line = a->objectName().toStdString() + "=" + (a->isSeparator() ? "-" : a->text().toStdString());
      if (QMenu* sub = a->menu()) {
        line += " [";
        for (QAction* s : sub->actions()) line += s->objectName().toStdString() + "=" + s->text().toStdString() + ";";
        line += "]";
      }
      out.push_back(line);
    }
    return out;
  };
  EXPECT_EQ(
      listing(frm->findChild<QMenu*>("PmTxt")),
      (std::vector<std::string>{
          "N_Undo=撤销",
          "N_Redo=重做",
          "N_LineUndo=-",
          "N_AddNode=新建文件夹",
          "N_InsertNode=插入文件夹",
          "N_ImpDoc=导入文档 [N_AddTxt=导入文档(新增);N_InsertDoc=导入文档(插入);N_BatchImp=批量导入文档;]",
          "N_ExpDoc=导出文档 [N_ExpNowDoc=导出当前文档;N_ExpFolder=导出当前文件夹下文档;N_ExpAll=导出当前所有文档;]",
          "N8=-",
          "N_NewBlank=新建空文档 [N_NewBlankWord=新增空 Word 文档;N_NewBlankXLS=新增空 Excel 文档;]",
          "N_InsBlank=插入空文档 [N_InsBlankWord=插入空 Word  文档;N_InsBlankExcel=插入空 Excel 文档;]",
          "N_Line1=-",
          "N_EditName=修改名称",
          "N_ModiDoc=编辑文档",
          "N_Versions=历史版本...",
          "N_Line2=-",
          "N_Copy=复制",
          "N_Paste=粘贴",
          "N_DleNode=删除",
          "N_Line3=-",
          "N_MoveUp=节点上移",
          "N_MoveDown=节点下移",
          "N6=-",
          "N_FullExpand=展开所有目录",
          "mm_OneLevel=展开一级目录",
          "N_FullCollapse=折叠所有目录",
      }));
  EXPECT_EQ(listing(frm->findChild<QMenu*>("pmFs")),
            (std::vector<std::string>{"N_OpenFS=打开附属信息库", "N10=-", "N_CloseFS=关闭附属信息库"}));
  // Every command item has an icon; separators and submenu-only items are not checked here.
  for (const char* name :
       {"N_AddNode", "N_InsertNode", "N_ImpDoc", "N_ExpDoc", "N_EditName", "N_ModiDoc", "N_Copy", "N_Paste",
        "N_DleNode", "N_MoveUp", "N_MoveDown", "N_FullExpand", "mm_OneLevel", "N_FullCollapse"})
    EXPECT_FALSE(frm->Item(name)->icon().isNull()) << name << " has its picture";
  // The main tree pops up the document menu, and the secondary tree pops up the secondary-library
  // menu.
  EXPECT_EQ(Tree()->PopupMenu(), frm->findChild<QMenu*>("PmTxt"));
  EXPECT_EQ(SecondaryTree()->PopupMenu(), frm->findChild<QMenu*>("pmFs"));
}

TEST_F(WorkspaceWindowTest, TriggerIgnoresDisabledAndUnknownItems) {
  OpenWindow();
  // TriggerItem returns false, and runs nothing, for a disabled item, an unknown name or a
  // separator.
  EXPECT_FALSE(frm->TriggerItem("N_Paste"));
  EXPECT_FALSE(frm->IsItemEnabled("N_Paste"));
  EXPECT_FALSE(frm->TriggerItem("N_CloseFS"));
  EXPECT_FALSE(frm->TriggerItem("NoSuchItem"));
  EXPECT_FALSE(frm->TriggerItem("N6"));
  EXPECT_TRUE(frm->IsItemEnabled("N_AddNode"));
  ScriptedPrompts prompts;
  prompts.ExpectInput("请输入文件夹名称", "新");
  // An enabled item runs through TriggerItem and reports true. Here it adds the folder named at
  // the prompt.
  EXPECT_TRUE(frm->TriggerItem("N_AddNode"));
  EXPECT_EQ(Names(&Root()), (std::vector<std::string>{"新"}));
}

TEST_F(WorkspaceWindowTest, HintsReachTheStatusBarAndTheSplitterItsWidth) {
  OpenWindow();
  QStatusTipEvent tip("可直接拖拉文件夹或者文档！");
  QApplication::sendEvent(Tree(), &tip);
  QStatusTipEvent none("");
  QApplication::sendEvent(Tree(), &none);
  // Every status tip reaches the main frame in order, the empty one that clears the bar included.
  EXPECT_EQ(mainFrame.hints, (std::vector<std::string>{"可直接拖拉文件夹或者文档！", ""}));
  EXPECT_EQ(Tree()->statusTip().toStdString(), "可直接拖拉文件夹或者文档！");
  EXPECT_EQ(SecondaryTree()->statusTip().toStdString(), "双击打开即时帮助信息！");
  frm->show();
  // The window must be shown and laid out before the splitter handle has a real position to drag.
  QApplication::processEvents();
  // Drag the handle 40 pixels to the right.
  QSplitterHandle* handle = frm->findChild<QSplitter*>("Splitter")->handle(1);
  const QPoint at = handle->rect().center();
  const auto mouse = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    // The global position is mapped from the handle, so the drag behaves as a real mouse drag
    // would.
    QMouseEvent e(type, p, handle->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(handle, &e);
  };
  const int before = frm->findChild<QSplitter*>("Splitter")->sizes()[0];
  mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
  mouse(QEvent::MouseMove, at + QPoint(40, 0), Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, at + QPoint(40, 0), Qt::NoButton);
  // A tolerance of one pixel is allowed for rounding in the splitter.
  EXPECT_NEAR(frm->findChild<QSplitter*>("Splitter")->sizes()[0], before + 40, 1);
  // The new width of the left pane is passed on to the main frame.
  EXPECT_EQ(mainFrame.widths[0], frm->findChild<QSplitter*>("Splitter")->sizes()[0]);
}

TEST_F(WorkspaceWindowTest, DoubleClickOpensADocument) {
  MakeSample();
  OpenWindow();
  ScriptedPrompts prompts;
  // Only one open is expected, so a second one caused by the folder's double-click would fail the
  // test.
  prompts.ExpectOpenDocument("合同_12.doc", "application/msword");
  NodeAt({"合同"})->SetSelected(true);
  Tree()->OnDblClick();
  NodeAt({"财务"})->SetSelected(true);
  Tree()->OnDblClick();  // a folder only toggles
}

TEST_F(WorkspaceWindowTest, SavedAndReopenedLibraryGivesTheSameTree) {
  MakeSample();
  OpenWindow();
  const std::vector<std::string> before = Shape(frm);
  CloseWindow();
  // Closing the window drops the library and resets the application's state.
  EXPECT_EQ(App().CurLib, nullptr);
  EXPECT_EQ(App().ActivateMode, Activation::Nothing);
  EXPECT_EQ(App().TxtFrm, nullptr);
  // The library was saved on close, since SaveOnClose starts out true.
  ASSERT_TRUE(FileExists(LibraryFile(LibName())));
  App().CurLib = Library::Load(LibName(), DataDir(), false);
  ASSERT_NE(App().CurLib, nullptr);
  OpenWindow();
  // Reloading the saved library rebuilds the same names, order, nesting and Ids.
  EXPECT_EQ(Shape(frm), before);
}

TEST_F(WorkspaceWindowTest, CloseWithoutSavingLeavesTheFileAsItWas) {
  WriteFile(LibraryFile(LibName()), "as it was");
  MakeSample();
  OpenWindow();
  // With saving off, closing leaves the earlier file content unchanged.
  App().SaveOnClose = false;
  CloseWindow();
  EXPECT_EQ(ReadFile(LibraryFile(LibName())), "as it was");
  EXPECT_EQ(App().CurLib, nullptr);
  EXPECT_EQ(App().ActivateMode, Activation::Nothing);
}

TEST_F(WorkspaceWindowTest, CloseLibraryAsksAboutUnsavedChangesFirst) {
  // The cancel case must come last, because it leaves its window open and CurLib modified.
  const struct Case {
    const char* answer;            // null: nothing may be asked
    bool modified, closed, saved;  // saved: the change made before is in the file
  } cases[] = {
      {nullptr, false, true, false},
      {"保存", true, true, true},
      {"不保存", true, true, false},
      {"取消", true, false, false},  // last: its window stays open
  };
  // Saved first so the file exists for LoadFile in every case, including the unchanged one.
  ASSERT_TRUE(SaveLibraryFile(*App().CurLib));
  int added = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "unchanged");
    // A case that closed the library leaves CurLib empty, so the next case reloads it from the
    // saved file.
    if (!App().CurLib) App().CurLib = Library::Load(LibName(), DataDir(), false);
    // Each case plants a uniquely named record, so the saved file shows whether this case's change
    // was written.
    const std::string planted = "新" + std::to_string(++added);
    if (c.modified) {
      Plant(planted);
      App().CurLib->MarkModified();
    }
    OpenWindow();
    QPointer<TTxtFrm> window(frm);
    ScriptedPrompts prompts;
    if (c.answer) prompts.ExpectChoice("信息库「甲」有未保存的修改，关闭前要保存吗？", c.answer);
    ASSERT_TRUE(frm->TriggerItem("N_CloseLibrary"));
    // Runs the pending deleteLater, so the QPointer below shows whether the window was really
    // destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(prompts.Done());
    EXPECT_EQ(window.isNull(), c.closed);
    EXPECT_EQ(App().TxtFrm == nullptr, c.closed);
    EXPECT_EQ(App().CurLib == nullptr, c.closed);
    TCodeList inFile;
    ASSERT_TRUE(LoadFile(inFile, LibraryFile(LibName()), false));
    const std::vector<std::string> saved = Names(&inFile);
    // Only the 保存 answer writes the planted record to the file.
    EXPECT_EQ(std::find(saved.begin(), saved.end(), planted) != saved.end(), c.saved);
    if (c.closed) {
      // Cleared so the fixture does not later reach the destroyed window through frm.
      frm = nullptr;
      EXPECT_FALSE(mainFrame.enabledItems["N_CloseLibrary"]) << "nothing left to close";
    } else {
      // After cancelling, the library stays open with its change still unsaved.
      EXPECT_TRUE(App().CurLib->Modified());
    }
  }
}

TEST_F(WorkspaceWindowTest, WindowWithoutLibraryShowsTheRootAlone) {
  App().CurLib.reset();
  OpenWindow();
  TMyTreeNode* root = NodeAt({});
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Tree()->Items().Count(), 1);
  // Without a library the root has no list and no record, so no command can find anything to act
  // on.
  EXPECT_EQ(root->ChildList(), nullptr);
  EXPECT_EQ(root->CodeOb(), nullptr);
  // Commands find nothing to work on and ask nothing.
  ScriptedPrompts prompts;
  // The folder prompt is scripted but never asked; adding a folder leaves the tree at the root
  // alone.
  prompts.ExpectInput("请输入文件夹名称", "x");
  Command("N_AddNode");
  EXPECT_EQ(Tree()->Items().Count(), 1);
  Command("N_NewBlankWord");
}
