// Copy and paste in the workspace: the process-wide clipboard, placement by the
// selected node, new ids handed out top-down and a copy of every document file.
#include <filesystem>

#include "platform/fsops.h"
#include "scriptedprompts.h"
#include "store/storefile.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

class CopyPasteTest : public WorkspaceTest {
 protected:
  // 甲, the counter 12.
  void SetUp() override {
    WorkspaceTest::SetUp();
    // The planted tree: folder 财务 holds 合同 (id 5), 预算.xls (id 6) and folder 明细 with 清单 (id 7);
    // folder 人事 is empty; 说明 (id 8) lies at the top. Folders report Id 0, as the expected lists
    // below show.
    Plant("财务(合同:5 预算.xls:6 明细(清单:7)) 人事 说明:8");
    // Twelve lies above every planted id, so the first id a paste hands out is 12.
    SetCounter(12);
    OpenWindow();
  }
  void SetCounter(int32_t value) {
    GetMaxId(Root());
    static_cast<TAttOb*>(Root().AttOb.get())->ID = value;
  }
  // Reads the counter back through GetMaxId: after SetCounter(12) and one pasted document it
  // returns 13.
  int32_t Counter() { return GetMaxId(Root()); }
  // ASSERT_NE in a void helper returns only from the helper, so the calling test goes on after a
  // missing path.
  void Select(const std::vector<std::string>& path) {
    TMyTreeNode* n = NodeAt(path);
    ASSERT_NE(n, nullptr);
    n->SetSelected(true);
  }
  void CopyAt(const std::vector<std::string>& path) {
    // Copy and paste act on the selected node, so each helper selects before it issues the
    // command.
    Select(path);
    Command("N_Copy");
  }
  void PasteAt(const std::vector<std::string>& path) {
    Select(path);
    Command("N_Paste");
  }
  TCodeOb* Record(const std::vector<std::string>& path) { return TTxtFrm::NodeRecord(NodeAt(path)); }
  // Caption/Id of each child of a node.
  std::vector<std::string> Ids(const std::vector<std::string>& path) {
    std::vector<std::string> out;
    TMyTreeNode* n = NodeAt(path);
    // Each entry is caption/Id. The n && guard turns a path that finds no node into an empty list.
    for (int i = 0; n && i < n->Count(); ++i) out.push_back(n->Item(i)->Text() + "/" + std::to_string(n->Item(i)->Id));
    return out;
  }
};

TEST_F(CopyPasteTest, PasteStartsDisabledAndTheFirstCopyEnablesIt) {
  EXPECT_FALSE(frm->Item("N_Paste")->isEnabled());
  // TriggerItem reports false while the item is disabled, so nothing is pasted.
  EXPECT_FALSE(frm->TriggerItem("N_Paste"));
  ScriptedPrompts prompts;
  Select({});
  // Copying the root is refused with this message, shown without an icon, and paste stays
  // disabled.
  prompts.ExpectMessage("对不起!根目录不允许复制!");
  Command("N_Copy");
  EXPECT_EQ(prompts.last().icon, MsgIcon::None);
  EXPECT_FALSE(frm->Item("N_Paste")->isEnabled());
  Tree()->SetSelected(nullptr);
  // With nothing selected no message is expected, and the clipboard stays empty.
  Command("N_Copy");
  EXPECT_EQ(App().Copied.Node(), nullptr);
  CopyAt({"说明"});
  EXPECT_TRUE(frm->Item("N_Paste")->isEnabled());
  // The first copy enables paste in the window and in the main frame alike.
  EXPECT_TRUE(mainFrame.enabledItems["N_Paste"]);
  // The clipboard remembers the library folder that its files are copied from.
  EXPECT_EQ(App().Copied.folder, LibDir());
  Tree()->SetSelected(nullptr);
  prompts.ExpectMessage("请选择要粘贴的文件夹！!");
  Command("N_Paste");
}

TEST_F(CopyPasteTest, ADocumentPastedIntoAFolderGetsTheNextIdAndItsOwnFile) {
  CopyAt({"财务", "合同"});
  PasteAt({"人事"});
  EXPECT_EQ(Ids({"人事"}), (std::vector<std::string>{"合同/12"}));
  EXPECT_EQ(ReadFile(DocPath("合同", 12, DtDoc)), "合同 content");
  EXPECT_EQ(ReadFile(DocPath("合同", 5, DtDoc)), "合同 content");
  EXPECT_EQ(Counter(), 13);
  // 人事 was planted empty, so the paste has to give its record a child list.
  EXPECT_NE(Record({"人事"})->ChildList, nullptr) << "the folder without list got one";
  EXPECT_EQ(Tree()->Selected(), NodeAt({"人事", "合同"})) << "the pasted node is shown and selected";
  EXPECT_TRUE(NodeAt({"人事"})->Expanded());
}

TEST_F(CopyPasteTest, PlacementByTheSelectedNode) {
  CopyAt({"财务", "预算"});
  // Pasted onto the root, 预算 joins the end of the top level with id 12. Pasted onto the document
  // 合同, it goes before 合同 inside 财务 with id 13.
  PasteAt({});
  PasteAt({"财务", "合同"});
  EXPECT_EQ(Ids({}), (std::vector<std::string>{"财务/0", "人事/0", "说明/8", "预算/12"}));
  EXPECT_EQ(Ids({"财务"}), (std::vector<std::string>{"预算/13", "合同/5", "预算/6", "明细/0"}));
  EXPECT_EQ(ReadFile(DocPath("预算", 13, DtXls)), "预算 content");
}

TEST_F(CopyPasteTest, AFolderPasteRenumbersTopDownAtEveryDepth) {
  // Ids go out in tree order: the first copy gives 合同 12, 预算 13 and 清单 14 (one level deeper), the
  // second gives 15, 16 and 17, which leaves the counter at 18.
  CopyAt({"财务"});
  PasteAt({"人事"});
  PasteAt({"人事"});  // the same clipboard again: an independent copy
  EXPECT_EQ(Ids({"人事"}), (std::vector<std::string>{"财务/0", "财务/0"}));
  TMyTreeNode* people = NodeAt({"人事"});
  const auto copyIds = [&](int which) {
    TMyTreeNode* copy = people->Item(which);
    std::vector<int> ids;
    ids.push_back(copy->Item(0)->Id);
    ids.push_back(copy->Item(1)->Id);
    ids.push_back(copy->Item(2)->Item(0)->Id);
    return ids;
  };
  EXPECT_EQ(copyIds(0), (std::vector<int>{12, 13, 14}));
  EXPECT_EQ(copyIds(1), (std::vector<int>{15, 16, 17}));
  EXPECT_EQ(Counter(), 18);
  for (int id : {12, 15}) EXPECT_EQ(ReadFile(DocPath("合同", id, DtDoc)), "合同 content");
  for (int id : {13, 16}) EXPECT_EQ(ReadFile(DocPath("预算", id, DtXls)), "预算 content");
  for (int id : {14, 17}) EXPECT_EQ(ReadFile(DocPath("清单", id, DtDoc)), "清单 content");
  // The clipboard itself keeps the ids it was taken with.
  const TCodeOb* clip = App().Copied.Node();
  // Pasting renumbers only the pasted copies; the clipboard's own first child still carries id 5.
  EXPECT_EQ(static_cast<const TCodeOb*>(clip->ChildList->ObAt(0))->ID, 5);
  // The originals are untouched.
  EXPECT_EQ(Ids({"财务"}), (std::vector<std::string>{"合同/5", "预算/6", "明细/0"}));
}

TEST_F(CopyPasteTest, LeftoverFilesAreSkippedAndAMissingSourceIsToldInAFolderOnly) {
  // A file already at 合同's would-be id 12 makes the paste pass over 12, so 合同 gets 13 and 预算 gets
  // 14.
  WriteFile(DocPath("合同", 12, DtDoc), "left over");
  CopyAt({"财务"});
  // 预算's source file is removed after the copy, so its copy fails while the paste is running.
  std::filesystem::remove(DocPath("预算", 6, DtXls));
  ScriptedPrompts prompts;
  prompts.ExpectMessage("拷贝文件出错！");
  PasteAt({});
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  EXPECT_EQ(prompts.last().title, "Morv 提示");
  // The root already has three children, so the pasted folder is the fourth.
  TMyTreeNode* copy = NodeAt({})->Item(3);
  EXPECT_EQ(copy->Item(0)->Id, 13);
  EXPECT_EQ(copy->Item(1)->Id, 14) << "the record keeps its new id without a file";
  EXPECT_FALSE(FileExists(DocPath("预算", 14, DtXls)));
  // The file left over at id 12 is not overwritten.
  EXPECT_EQ(ReadFile(DocPath("合同", 12, DtDoc)), "left over");
}

TEST_F(CopyPasteTest, ARenamedSourcePastesWithoutFileAndWithoutMessage) {
  CopyAt({"说明"});
  ScriptedPrompts prompts;
  // Renaming the source after the copy leaves no file under the name the clipboard holds, so the
  // paste copies nothing and shows no message.
  Select({"说明"});
  prompts.ExpectInput("新名称", "备注");
  Command("N_EditName");
  PasteAt({"人事"});
  EXPECT_EQ(Ids({"人事"}), (std::vector<std::string>{"说明/12"}));
  EXPECT_FALSE(FileExists(DocPath("说明", 12, DtDoc)));
  EXPECT_EQ(Counter(), 13);
}

TEST_F(CopyPasteTest, TheClipboardOutlivesTheWindowButPasteStartsDisabled) {
  CopyAt({"财务", "合同"});
  App().SaveOnClose = true;
  CloseWindow();
  // The clipboard lives in App, so it survives the window closing and the library being loaded
  // again.
  ASSERT_NE(App().Copied.Node(), nullptr);
  App().CurLib = Library::Load(LibName(), DataDir(), false);
  ASSERT_NE(App().CurLib, nullptr);
  OpenWindow();
  EXPECT_FALSE(frm->Item("N_Paste")->isEnabled());
  EXPECT_FALSE(frm->TriggerItem("N_Paste"));
  EXPECT_EQ(mainFrame.enabledItems["N_Paste"], false);
  EXPECT_EQ(App().Copied.Node()->Mc, "合同");
}
