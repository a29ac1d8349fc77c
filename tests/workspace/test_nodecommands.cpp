// The folder and document commands of the workspace, headless through the prompts seam.
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "platform/fsops.h"
#include "scriptedprompts.h"
#include "shell/binwindow.h"
#include "shell/modal.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

namespace fs = std::filesystem;

// Fixture for the folder and document commands. The counter is set to 8, above the planted ids 5,
// 6 and 7, so the first document made in each test gets id 8.
class NodeCommandsTest : public WorkspaceTest {
 protected:
  // 甲, the counter 8.
  void SetUp() override {
    WorkspaceTest::SetUp();
    Plant("财务(合同:5 季度.xls:6) 人事 说明:7");
    SetCounter(8);
    OpenWindow();
  }
  // The counter is the ID of the root's AttOb. GetMaxId runs before the cast and write.
  void SetCounter(int32_t value) {
    GetMaxId(Root());
    static_cast<TAttOb*>(Root().AttOb.get())->ID = value;
  }
  // Reads back the next id to be given. After the ten imports from 8 it is 18.
  int32_t Counter() { return GetMaxId(Root()); }
  void Select(const std::vector<std::string>& path) {
    TMyTreeNode* n = NodeAt(path);
    ASSERT_NE(n, nullptr);
    n->SetSelected(true);
  }
  TCodeOb* Record(const std::vector<std::string>& path) { return TTxtFrm::NodeRecord(NodeAt(path)); }
  // Gives "(none)" for an empty selection, so comparisons never dereference a null node.
  std::string Selected() { return Tree()->Selected() ? Tree()->Selected()->Text() : "(none)"; }
  // An outside file to import.
  std::string Source(const std::string& name, const std::string& content = "imported") {
    const std::string path = Outside() + name;
    WriteFile(path, content);
    return path;
  }
};

// ---- folders ----

TEST_F(NodeCommandsTest, NewFolderRefusals) {
  ScriptedPrompts prompts;
  Tree()->SetSelected(nullptr);
  prompts.ExpectMessage("请选择所要操作的结点!");
  Command("N_AddNode");
  EXPECT_EQ(prompts.last().title, "Morv 提示");
  EXPECT_EQ(prompts.last().icon, MsgIcon::None);
  Select({"说明"});
  prompts.ExpectMessage("文件夹不能增加到文档下!");
  Command("N_AddNode");
  Select({"财务"});
  // Blanks and control characters only: refused silently.
  prompts.ExpectInput("请输入文件夹名称", " \t ");
  Command("N_AddNode");
  // A slash would let a name reach outside the library folder.
  prompts.ExpectInput("请输入文件夹名称", "a/b").ExpectMessage("“/”");
  Command("N_AddNode");
  // After the refusals, 财务 still holds only its two documents.
  EXPECT_EQ(Names(Record({"财务"})->ChildList.get()), (std::vector<std::string>{"合同", "季度"}));
}

// N_AddNode appends the folder as the last child of the selected node and selects it. It expands
// the parent and gives the new record a ChildList, the same list the tree node uses. "  根下" shows
// that leading blanks are kept, not trimmed.
TEST_F(NodeCommandsTest, NewFolderGoesLastIntoTheSelectedFolderAndIsSelected) {
  ScriptedPrompts prompts;
  struct Case {
    std::vector<std::string> at;
    std::string name;
  } cases[] = {{{}, "  根下"}, {{"财务"}, "子"}, {{"人事"}, "首个"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.at);
    prompts.ExpectInput("请输入文件夹名称", c.name);
    Command("N_AddNode");
    TMyTreeNode* parent = NodeAt(c.at);
    TMyTreeNode* added = parent->Item(parent->Count() - 1);
    EXPECT_EQ(added->Text(), c.name) << "the name keeps its blanks";
    EXPECT_EQ(Tree()->Selected(), added);
    EXPECT_TRUE(parent->Expanded());
    TCodeOb* record = TTxtFrm::NodeRecord(added);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->NodeStyle, DtFolder);
    EXPECT_NE(record->ChildList, nullptr);
    EXPECT_EQ(added->ChildList(), record->ChildList.get());
    EXPECT_EQ(parent->ChildList(), added->Parent()->ChildList());
    EXPECT_EQ(added->Parent()->ChildList()->ObAt(parent->Count() - 1), record);
  }
  EXPECT_EQ(prompts.last().title, "Morv 提示");
  // 人事 was planted without a child list. Adding the folder 首个 gave it one.
  EXPECT_NE(Record({"人事"})->ChildList, nullptr) << "a folder without list got one";
}

// N_InsertNode puts the new folder before the selected node, in the same parent: 插入 lands before
// 人事. Unlike N_AddNode, the inserted folder has no ChildList.
TEST_F(NodeCommandsTest, InsertFolder) {
  ScriptedPrompts prompts;
  Tree()->SetSelected(nullptr);
  prompts.ExpectMessage("请选择所要操作的结点！");
  Command("N_InsertNode");
  Select({});
  prompts.ExpectMessage("根目录不允许插入文件夹！");
  Command("N_InsertNode");
  Select({"说明"});
  prompts.ExpectMessage("文件夹不能插入到文档下！");
  Command("N_InsertNode");
  Select({"人事"});
  prompts.ExpectInput("请输入文件夹名称", "插入");
  Command("N_InsertNode");
  EXPECT_EQ(Names(&Root()), (std::vector<std::string>{"财务", "插入", "人事", "说明"}));
  EXPECT_EQ(Captions(NodeAt({})), Names(&Root()));
  EXPECT_EQ(Selected(), "插入");
  EXPECT_EQ(Record({"插入"})->ChildList, nullptr);
}

// ---- imports ----

// Any file: its name less its extension, the kind the extension gives, the file
// NAME_ID with the extension in lower case; shown with its type's picture and
// location, opened in the desktop's program for its MIME type.
TEST_F(NodeCommandsTest, ImportNamesKindsIdsFilesAndOpensEachByItsType) {
  // For each import, the record name is the file name without its extension. .xls and .xlsx give
  // DtXls, and the other files here give DtDoc. The stored file is NAME_ID with the extension
  // lower-cased ("合影.JPG" becomes 合影_17.jpg). Ids run from 8 to 17 in case order.
  struct Case {
    std::string file;
    std::string name;
    TDocType kind;
    std::string stored;
    std::string mimeType;
    bool office;  // a format of Word or Excel: the W or the X
  } cases[] = {
      {"季度报告.xls", "季度报告", DtXls, "季度报告_8.xls", "application/vnd.ms-excel", true},
      {"report.docm", "report", DtDoc, "report_9.docm", "application/vnd.ms-word.document.macroEnabled.12", true},
      {"BIG.DOC", "BIG", DtDoc, "BIG_10.doc", "application/msword", true},
      {"报告.docx", "报告", DtDoc, "报告_11.docx",
       "application/vnd.openxmlformats-officedocument.wordprocessingml.document", true},
      {"预算.xlsx", "预算", DtXls, "预算_12.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
       true},
      {"扫描.pdf", "扫描", DtDoc, "扫描_13.pdf", "application/pdf", false},
      {"说明书.odt", "说明书", DtDoc, "说明书_14.odt", "application/vnd.oasis.opendocument.text", false},
      {"照片.png", "照片", DtDoc, "照片_15.png", "image/png", false},
      {"便条", "便条", DtDoc, "便条_16", "text/plain", false},  // no extension: the content tells
      {"合影.JPG", "合影", DtDoc, "合影_17.jpg", "image/jpeg", false},
  };
  ScriptedPrompts prompts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Select({"财务"});
    const std::string src = Source(c.file, "content of " + c.file);
    prompts.ExpectOpenFile(src);
    Command("N_AddTxt");
    TMyTreeNode* folder = NodeAt({"财务"});
    TMyTreeNode* added = folder->Item(folder->Count() - 1);
    TCodeOb* record = TTxtFrm::NodeRecord(added);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Mc, c.name);
    EXPECT_EQ(record->NodeStyle, c.kind);
    EXPECT_EQ(added->Id, record->ID);
    // Office kinds get the fixed kImgExcel or kImgWord picture. Other files get either the plain
    // page or a picture at or above kImgFirstThemed.
    if (c.office) {
      EXPECT_EQ(added->ImageIndex(), c.kind == DtXls ? kImgExcel : kImgWord);
    } else {
      // The icon theme's picture for the type (after the program's own), or the plain page.
      EXPECT_TRUE(added->ImageIndex() == kImgPlainPage || added->ImageIndex() >= kImgFirstThemed);
    }
    EXPECT_EQ(added->SelectedIndex(), 8);
    EXPECT_EQ(ReadFile(LibDir() + c.stored), "content of " + c.file);
    EXPECT_EQ(Selected(), c.name);
    EXPECT_EQ(frm->findChild<QPlainTextEdit*>("Memo")->toPlainText().toStdString(), "文档位置：" + LibDir() + c.stored);
    EXPECT_TRUE(FileExists(src)) << "the chosen file stays";
    // Opening the stored file must pass the MIME type that the case lists. For 便条, which has no
    // extension, that type is text/plain.
    prompts.ExpectOpenDocument(LibDir() + c.stored, c.mimeType);
    Command("N_ModiDoc");
  }
  EXPECT_EQ(Counter(), 18);
  // asked()[0] is the first open-file request, so this checks the full filter list it offered.
  EXPECT_EQ(
      prompts.asked()[0].file.filter,
      "所有支持的文档|*.doc;*.docx;*.rtf;*.odt;*.wps;*.xls;*.xlsx;*.ods;*.et;*.csv;*.ppt;*.pptx;*.odp;*.dps;*.pdf;"
      "*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.bmp;*.gif|"
      "Word 文档 (*.doc *.docx *.rtf *.odt *.wps)|*.doc;*.docx;*.rtf;*.odt;*.wps|"
      "Excel 表格 (*.xls *.xlsx *.ods *.et *.csv)|*.xls;*.xlsx;*.ods;*.et;*.csv|"
      "演示文稿 (*.ppt *.pptx *.odp *.dps)|*.ppt;*.pptx;*.odp;*.dps|"
      "PDF 文档 (*.pdf)|*.pdf|"
      "图片 (*.png *.jpg *.jpeg *.tif *.tiff *.bmp *.gif)|*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.bmp;*.gif|"
      "所有文件 (*)|*");
}

// The filter chosen in a dialog that returned a file becomes the one shown next time. The second
// dialog was cancelled with 所有文件 chosen, so the third still opens on the PDF filter.
TEST_F(NodeCommandsTest, ImportRemembersTheLastFilterChosen) {
  ScriptedPrompts prompts;
  Select({"财务"});
  prompts.ExpectOpenFile(Source("扫描.pdf"), "PDF 文档 (*.pdf)");
  Command("N_AddTxt");
  EXPECT_EQ(prompts.last().filterShown, "所有支持的文档");
  prompts.ExpectOpenFile(std::nullopt, "所有文件 (*)");
  Command("N_AddTxt");
  EXPECT_EQ(prompts.last().filterShown, "PDF 文档 (*.pdf)");
  prompts.ExpectOpenFile(Source("照片.png"), "所有支持的文档");
  Command("N_AddTxt");
  EXPECT_EQ(prompts.last().filterShown, "PDF 文档 (*.pdf)") << "a cancelled dialog changes nothing";
  EXPECT_EQ(Captions(NodeAt({"财务"})), (std::vector<std::string>{"合同", "季度", "扫描", "照片"}));
}

TEST_F(NodeCommandsTest, ImportStopsOnCancelAndRefusesNamesTooLong) {
  ScriptedPrompts prompts;
  Select({"财务"});
  prompts.ExpectOpenFile(std::nullopt);
  Command("N_AddTxt");
  // A name that would not fit in a file name is refused before anything is copied.
  const std::string longName(250, 'n');
  prompts.ExpectOpenFile(Source(longName + ".doc")).ExpectMessage("名称太长");
  Command("N_AddTxt");
  EXPECT_EQ(prompts.last().icon, MsgIcon::Warning);
  EXPECT_EQ(Captions(NodeAt({"财务"})), (std::vector<std::string>{"合同", "季度"}));
  EXPECT_EQ(Counter(), 8);
  // No file in the library folder carries the long name, so nothing was copied.
  for (const auto& e : fs::directory_iterator(LibDir()))
    EXPECT_EQ(e.path().filename().string().find(longName), std::string::npos);
}

// When a document is selected, import and new blank documents go to the end of its parent folder.
// For 说明 that parent is the root, so 表 goes to the end of the root.
TEST_F(NodeCommandsTest, SelectedDocumentStandsForItsFolder) {
  ScriptedPrompts prompts;
  Select({"财务", "合同"});
  prompts.ExpectOpenFile(Source("a.doc"));
  Command("N_AddTxt");
  Select({"财务", "合同"});
  prompts.ExpectInput("请输入要新增的Word文档名称", "空白");
  Command("N_NewBlankWord");
  Select({"说明"});
  prompts.ExpectInput("请输入要新增的Excel文档名称", "表");
  Command("N_NewBlankXLS");
  EXPECT_EQ(Captions(NodeAt({"财务"})), (std::vector<std::string>{"合同", "季度", "a", "空白"}));
  EXPECT_EQ(Captions(NodeAt({})), (std::vector<std::string>{"财务", "人事", "说明", "表"}));
}

// Importing into 人事, which has no list, creates one. The tree node then points at the record's
// list, and the folder is expanded.
TEST_F(NodeCommandsTest, ImportIntoAFolderWithoutListGivesItOne) {
  ScriptedPrompts prompts;
  Select({"人事"});
  prompts.ExpectOpenFile(Source("简历.doc"));
  Command("N_AddTxt");
  TCodeOb* folder = Record({"人事"});
  ASSERT_NE(folder->ChildList, nullptr);
  EXPECT_EQ(NodeAt({"人事"})->ChildList(), folder->ChildList.get());
  EXPECT_EQ(Names(folder->ChildList.get()), (std::vector<std::string>{"简历"}));
  EXPECT_TRUE(NodeAt({"人事"})->Expanded());
}

// N_InsertDoc puts the new document before the selected node. With the root selected it does
// nothing and asks nothing.
TEST_F(NodeCommandsTest, ImportByInsertion) {
  ScriptedPrompts prompts;
  Select({});
  Command("N_InsertDoc");  // root: nothing, no question
  Select({"人事"});
  prompts.ExpectOpenFile(Source("插入.xls"));
  Command("N_InsertDoc");
  EXPECT_EQ(Names(&Root()), (std::vector<std::string>{"财务", "插入", "人事", "说明"}));
  TMyTreeNode* added = NodeAt({"插入"});
  EXPECT_EQ(added->Id, 8);
  EXPECT_EQ(added->ImageIndex(), 7);
  EXPECT_EQ(added->SelectedIndex(), 5) << "the plain page until the next rebuild";
  EXPECT_EQ(Selected(), "插入");
  EXPECT_TRUE(FileExists(DocPath("插入", 8, DtXls)));
  EXPECT_EQ(Counter(), 9);
  Select({"插入"});
  // Inserting with 插入 selected puts 扫描 before it. The upper-case ".PDF" is stored as ".pdf" with
  // the next id, 9.
  prompts.ExpectOpenFile(Source("扫描.PDF"));
  Command("N_InsertDoc");
  EXPECT_EQ(Names(&Root()), (std::vector<std::string>{"财务", "扫描", "插入", "人事", "说明"}));
  EXPECT_TRUE(FileExists(LibDir() + "扫描_9.pdf"));
  // A chosen file that does not exist adds no node, so the root keeps five children.
  prompts.ExpectOpenFile(tmp + "/nowhere.doc").ExpectMessage("导入文件失败，请重新新增文档");
  Command("N_InsertDoc");
  EXPECT_EQ(Root().Count(), 5);
}

// ---- ids ----

TEST_F(NodeCommandsTest, AllocationSkipsLeftoverFilesAndStartsAtOne) {
  ScriptedPrompts prompts;
  WriteFile(DocPath("合同", 8, DtDoc), "left over");
  Select({});
  prompts.ExpectInput("Word文档名称", "合同");
  Command("N_NewBlankWord");
  EXPECT_EQ(NodeAt({"合同"})->Id, 9);
  EXPECT_EQ(ReadFile(DocPath("合同", 8, DtDoc)), "left over");
  EXPECT_EQ(ReadFile(DocPath("合同", 9, DtDoc)), "blank word");
  EXPECT_EQ(Counter(), 10);
  // With the counter at 0, the first id given is 1, not 0.
  SetCounter(0);
  prompts.ExpectInput("Excel文档名称", "首");
  Command("N_NewBlankXLS");
  EXPECT_EQ(NodeAt({"首"})->Id, 1);
  EXPECT_EQ(ReadFile(DocPath("首", 1, DtXls)), "blank excel");
  EXPECT_EQ(Counter(), 2);
  // The same name twice: told apart by id.
  prompts.ExpectInput("Excel文档名称", "首");
  Command("N_NewBlankXLS");
  // A second 首 becomes the root's last child with id 2. Its file name differs from the first by
  // the id.
  EXPECT_EQ(NodeAt({})->Item(NodeAt({})->Count() - 1)->Id, 2);
}

// ---- blank documents ----

TEST_F(NodeCommandsTest, NewBlankDocumentKeepsItsNodeWhenTheCopyFails) {
  ScriptedPrompts prompts;
  fs::remove(AppDir() + "SysFile/Blank.doc");
  Select({"人事"});
  prompts.ExpectInput("请输入要新增的Word文档名称", "无模板").ExpectMessage("拷贝文件出错！");
  Command("N_NewBlankWord");
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  EXPECT_EQ(Captions(NodeAt({"人事"})), (std::vector<std::string>{"无模板"}));
  EXPECT_EQ(NodeAt({"人事", "无模板"})->Id, 8);
  EXPECT_EQ(Counter(), 9);
  // Opening it reports the missing file and offers to delete it.
  prompts.ExpectMessage("文档文件不存在，或已经损坏！")
      .ExpectMessage("此操作将把节点及相关联文档移到回收站", MsgAnswer::Yes);
  Command("N_ModiDoc");
  EXPECT_EQ(Captions(NodeAt({"人事"})), (std::vector<std::string>{}));
}

// Each refusal stops before an id is taken: blanks only (silently), a slash, and a 245-character
// name. 财务 and the counter are unchanged.
TEST_F(NodeCommandsTest, NewBlankDocumentRefusals) {
  ScriptedPrompts prompts;
  Select({"财务"});
  prompts.ExpectInput("Word文档名称", "   ");
  Command("N_NewBlankWord");
  prompts.ExpectInput("Word文档名称", "x/y").ExpectMessage("“/”");
  Command("N_NewBlankWord");
  prompts.ExpectInput("Word文档名称", std::string(245, 'w')).ExpectMessage("名称太长");
  Command("N_NewBlankWord");
  EXPECT_EQ(Captions(NodeAt({"财务"})), (std::vector<std::string>{"合同", "季度"}));
  EXPECT_EQ(Counter(), 8);
}

// N_InsBlankWord and N_InsBlankExcel insert before the selected document. 插W goes before 季度 and 插X
// before 合同, taking ids 8 and 9. The record list keeps the same order as the tree.
TEST_F(NodeCommandsTest, InsertBlankDocuments) {
  ScriptedPrompts prompts;
  Select({});
  Command("N_InsBlankWord");  // root: nothing, no question
  Command("N_InsBlankExcel");
  Select({"财务", "季度"});
  prompts.ExpectInput("请输入要插入的Word文档名称", "插W");
  Command("N_InsBlankWord");
  Select({"财务", "合同"});
  prompts.ExpectInput("请输入要插入的Excel文档名称", "插X");
  Command("N_InsBlankExcel");
  EXPECT_EQ(Captions(NodeAt({"财务"})), (std::vector<std::string>{"插X", "合同", "插W", "季度"}));
  EXPECT_EQ(Names(Record({"财务"})->ChildList.get()), Captions(NodeAt({"财务"})));
  EXPECT_EQ(NodeAt({"财务", "插W"})->Id, 8);
  EXPECT_EQ(NodeAt({"财务", "插X"})->Id, 9);
  EXPECT_EQ(NodeAt({"财务", "插X"})->SelectedIndex(), 8);
  EXPECT_EQ(ReadFile(DocPath("插X", 9, DtXls)), "blank excel");
  EXPECT_EQ(Selected(), "插X");
  // Without a template nothing is added.
  fs::remove(AppDir() + "SysFile/Blank.xls");
  prompts.ExpectInput("请输入要插入的Excel文档名称", "无").ExpectMessage("导入文件失败，请重新插入空白 Word文档！");
  Command("N_InsBlankExcel");
  EXPECT_EQ(NodeAt({"财务"})->Count(), 4);
  EXPECT_EQ(Counter(), 10);
}

// ---- rename ----

TEST_F(NodeCommandsTest, RenameMovesTheDocumentFileAlong) {
  // Renaming a document renames its stored file from the old NAME_ID to the new name with the same
  // id and extension. The location line in Memo then shows the new path.
  ScriptedPrompts prompts;
  struct Case {
    std::vector<std::string> path;
    std::string newName;
    std::string oldFile, newFile;
  } cases[] = {
      {{"财务", "合同"}, "协议", "合同_5.doc", "协议_5.doc"},
      {{"财务", "季度"}, "年度", "季度_6.xls", "年度_6.xls"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newName);
    Select(c.path);
    prompts.ExpectInput("新名称", c.newName);
    Command("N_EditName");
    EXPECT_EQ(prompts.last().title, "更名");
    EXPECT_FALSE(FileExists(LibDir() + c.oldFile));
    EXPECT_TRUE(FileExists(LibDir() + c.newFile));
    EXPECT_EQ(frm->findChild<QPlainTextEdit*>("Memo")->toPlainText().toStdString(),
              "文档位置：" + LibDir() + c.newFile);
    EXPECT_EQ(Selected(), c.newName);
    EXPECT_EQ(TTxtFrm::NodeRecord(Tree()->Selected())->Mc, c.newName);
  }
  // A folder changes no file; an empty answer stops.
  const auto files = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(LibDir())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto before = files();
  Select({"财务"});
  prompts.ExpectInput("新名称", "财会");
  Command("N_EditName");
  EXPECT_EQ(Record({"财会"})->Mc, "财会");
  // An empty new name ends the rename. Neither the files nor the selection change.
  prompts.ExpectInput("新名称", "");
  Command("N_EditName");
  EXPECT_EQ(files(), before);
  EXPECT_EQ(Selected(), "财会");
}

TEST_F(NodeCommandsTest, RenameRefusals) {
  ScriptedPrompts prompts;
  Tree()->SetSelected(nullptr);
  prompts.ExpectMessage("请选择所要操作的结点！");
  Command("N_EditName");
  Select({});
  prompts.ExpectMessage("根目录不允许修改！");
  Command("N_EditName");
  Select({"说明"});
  // "../x" contains a slash and is refused. The record name and its file stay as they were.
  prompts.ExpectInput("新名称", "../x").ExpectMessage("“/”");
  Command("N_EditName");
  EXPECT_EQ(Record({"说明"})->Mc, "说明");
  EXPECT_TRUE(FileExists(DocPath("说明", 7, DtDoc)));
  // A file of the new name exists already: the file cannot follow, so nothing changes.
  WriteFile(DocPath("旧稿", 7, DtDoc), "other");
  prompts.ExpectInput("新名称", "旧稿").ExpectMessage("文档文件无法更名");
  Command("N_EditName");
  EXPECT_EQ(Record({"说明"})->Mc, "说明");
  EXPECT_EQ(Selected(), "说明");
  EXPECT_EQ(ReadFile(DocPath("旧稿", 7, DtDoc)), "other");
  EXPECT_EQ(ReadFile(DocPath("说明", 7, DtDoc)), "说明 content");
}

// ---- open ----

TEST_F(NodeCommandsTest, EditOpensTheDocumentInTheProgramForItsType) {
  ScriptedPrompts prompts;
  // With a folder selected, N_ModiDoc refuses and asks the user to choose a document.
  Select({"财务"});
  prompts.ExpectMessage("请您选择所要编辑的文档！");
  Command("N_ModiDoc");
  Select({"财务", "季度"});
  prompts.ExpectOpenDocument(DocPath("季度", 6, DtXls), "application/vnd.ms-excel");
  Command("N_ModiDoc");
  EXPECT_EQ(prompts.last().text, DocPath("季度", 6, DtXls));
  // The false scripts the launch to fail. The error then names the extension and the MIME type.
  prompts.ExpectOpenDocument("季度_6.xls", "application/vnd.ms-excel", false)
      .ExpectMessage(
          "Office调用失败！\n系统中没有登记打开 .xls 文件的程序（类型 application/vnd.ms-excel）：安装 LibreOffice");
  Command("N_ModiDoc");
  EXPECT_EQ(prompts.last().title, "错误");
  EXPECT_EQ(prompts.last().icon, MsgIcon::Warning);
  Select({"财务"});
  prompts.ExpectMessage("不是Office文档节点，Office打不开");
  // LaunchDocument, called directly on a folder, tells the user with an information icon.
  frm->LaunchDocument();
  EXPECT_EQ(prompts.last().icon, MsgIcon::Information);
}

TEST_F(NodeCommandsTest, MissingFileIsReportedAndTheNodeMayStay) {
  ScriptedPrompts prompts;
  fs::remove(DocPath("说明", 7, DtDoc));
  Select({"说明"});
  // Answering No to the delete offer keeps the node with its id.
  prompts.ExpectMessage("文档文件不存在，或已经损坏！").ExpectMessage("请确认是否删除?", MsgAnswer::No);
  Command("N_ModiDoc");
  EXPECT_EQ(NodeAt({"说明"})->Id, 7);
}

// ---- delete ----

TEST_F(NodeCommandsTest, DeleteAFolderRemovesEveryFileBelowIt) {
  ScriptedPrompts prompts;
  // Adds 深 inside 财务, holding 底 with id 20. The document count must then go through subfolders:
  // 合同, 季度 and 底 make 3.
  Plant(*Record({"财务"})->ChildList, "深(底.xls:20)");
  frm->RebuildTree();
  Select({"财务"});
  prompts.ExpectMessage(
      "此操作将把节点及相关联文档移到回收站，可从回收站还原，请确认是否删除?\n将删除：文件夹「财务」及其中的 3 个文档",
      MsgAnswer::No);
  Command("N_DleNode");
  EXPECT_EQ(prompts.last().icon, MsgIcon::Question);
  EXPECT_EQ(prompts.last().buttons, MsgButtons::YesNo);
  EXPECT_EQ(prompts.last().defaultAnswer, MsgAnswer::No);
  EXPECT_TRUE(FileExists(DocPath("底", 20, DtXls)));
  // After the first answer No left every file, Yes removes all three stored files. 说明, outside 财务,
  // keeps its file.
  prompts.ExpectMessage("请确认是否删除?", MsgAnswer::Yes);
  Command("N_DleNode");
  struct Gone {
    const char* name;
    int id;
    TDocType kind;
  } gone[] = {{"合同", 5, DtDoc}, {"季度", 6, DtXls}, {"底", 20, DtXls}};
  for (const Gone& g : gone) EXPECT_FALSE(FileExists(DocPath(g.name, g.id, g.kind))) << g.name;
  EXPECT_TRUE(FileExists(DocPath("说明", 7, DtDoc)));
  EXPECT_EQ(Names(&Root()), (std::vector<std::string>{"人事", "说明"}));
  EXPECT_EQ(Captions(NodeAt({})), Names(&Root()));
  Select({"说明"});
  // Deleting a single document uses the 文档「…」 wording instead of the folder's count.
  prompts.ExpectMessage("此操作将把节点及相关联文档移到回收站，可从回收站还原，请确认是否删除?\n将删除：文档「说明」",
                        MsgAnswer::No);
  Command("N_DleNode");
}

TEST_F(NodeCommandsTest, DeleteRefusalsAndADocument) {
  ScriptedPrompts prompts;
  Tree()->SetSelected(nullptr);
  prompts.ExpectMessage("请选择所要操作的结点！");
  Command("N_DleNode");
  Select({});
  // Deleting the root is refused. A document is then deleted from both the tree and its folder's
  // record list.
  prompts.ExpectMessage("根结点不充许删除！");
  Command("N_DleNode");
  Select({"财务", "季度"});
  prompts.ExpectMessage("请确认是否删除?", MsgAnswer::Yes);
  Command("N_DleNode");
  EXPECT_FALSE(FileExists(DocPath("季度", 6, DtXls)));
  EXPECT_EQ(Captions(NodeAt({"财务"})), (std::vector<std::string>{"合同"}));
  EXPECT_EQ(Names(Record({"财务"})->ChildList.get()), (std::vector<std::string>{"合同"}));
}

// A record named "../victim" with id 1 would resolve to 信息库文件/victim_1.doc beside the library
// folder. Open, rename and delete must each leave that outside file alone.
TEST_F(NodeCommandsTest, NamesHoldingSlashTouchNothingOutsideTheFolder) {
  // A record read from a file may hold any name.
  const std::string outside = AppDir() + "信息库文件/victim_1.doc";
  WriteFile(outside, "not the library's");
  AddDoc(Root(), "../victim", DtDoc, 1, false);
  frm->RebuildTree();
  ScriptedPrompts prompts;
  Select({"../victim"});
  prompts.ExpectMessage("文档文件不存在，或已经损坏！").ExpectMessage("请确认是否删除?", MsgAnswer::No);
  // Opening it reports a missing file instead of opening the outside file.
  Command("N_ModiDoc");
  prompts.ExpectInput("新名称", "安全");
  Command("N_EditName");
  // The rename to 安全 changes the record but creates no 安全_1.doc, so no file was moved in from
  // outside.
  EXPECT_FALSE(FileExists(DocPath("安全", 1, DtDoc)));
  prompts.ExpectInput("新名称", "../victim").ExpectMessage("“/”");
  Command("N_EditName");
  EXPECT_EQ(Record({"安全"})->Mc, "安全");
  // The dangerous name is put back directly, since a rename to it is refused, so that the delete
  // is exercised on it.
  Record({"安全"})->Mc = "../victim";
  frm->RebuildTree();
  Select({"../victim"});
  prompts.ExpectMessage("请确认是否删除?", MsgAnswer::Yes);
  Command("N_DleNode");
  EXPECT_EQ(ReadFile(outside), "not the library's");
}

// ---- moves ----

TEST_F(NodeCommandsTest, MovesAmongSiblingsRebuildTheTree) {
  // Traced from 财务 人事 说明: the top one moving up and the bottom one moving down change nothing.
  // Moving 人事 up gives 人事 财务 说明, and moving it down restores the order. Moving 财务 down then gives
  // 人事 财务 说明. Records and captions must agree after each rebuild.
  ScriptedPrompts prompts;
  struct Case {
    std::vector<std::string> select;
    const char* move;
    std::vector<std::string> rootAfter;
  } cases[] = {
      {{"财务"}, "N_MoveUp", {"财务", "人事", "说明"}},   {{"说明"}, "N_MoveDown", {"财务", "人事", "说明"}},
      {{"人事"}, "N_MoveUp", {"人事", "财务", "说明"}},   {{"人事"}, "N_MoveDown", {"财务", "人事", "说明"}},
      {{"财务"}, "N_MoveDown", {"人事", "财务", "说明"}},
  };
  for (const Case& c : cases) {
    Select(c.select);
    Command(c.move);
    EXPECT_EQ(Names(&Root()), c.rootAfter);
    EXPECT_EQ(Captions(NodeAt({})), c.rootAfter);
  }
  Select({"财务", "季度"});
  Command("N_MoveUp");
  EXPECT_EQ(Captions(NodeAt({"财务"})), (std::vector<std::string>{"季度", "合同"}));
  EXPECT_EQ(Tree()->Selected(), NodeAt({"财务", "季度"})) << "the moved node stays selected";
  EXPECT_TRUE(NodeAt({})->Expanded());
  EXPECT_TRUE(NodeAt({"财务"})->Expanded()) << "an open folder stays open";
  // N_MoveUp on the root changes nothing.
  Select({});
  Command("N_MoveUp");
  EXPECT_EQ(Names(&Root()), (std::vector<std::string>{"人事", "财务", "说明"}));
  // Consecutive moves move the same node again.
  Select({"说明"});
  Command("N_MoveUp");
  Command("N_MoveUp");
  EXPECT_EQ(Captions(NodeAt({})), (std::vector<std::string>{"说明", "人事", "财务"}));
  EXPECT_EQ(Selected(), "说明");
}

// The rebuild after a move restores each folder's open or closed state, including 子 inside 财务.
TEST_F(NodeCommandsTest, ARebuildKeepsClosedFoldersClosedAndOpenOnesOpen) {
  Plant(*Record({"财务"})->ChildList, "子(底.xls:20)");
  frm->RebuildTree();
  NodeAt({"财务"})->SetExpanded(true);
  NodeAt({"财务", "子"})->SetExpanded(true);
  Select({"说明"});
  Command("N_MoveUp");
  EXPECT_TRUE(NodeAt({"财务"})->Expanded());
  EXPECT_TRUE(NodeAt({"财务", "子"})->Expanded());
  EXPECT_EQ(Selected(), "说明");
  NodeAt({"财务"})->SetExpanded(false);
  Command("N_MoveDown");
  EXPECT_FALSE(NodeAt({"财务"})->Expanded()) << "a closed folder stays closed";
  EXPECT_EQ(Captions(NodeAt({})), (std::vector<std::string>{"财务", "人事", "说明"}));
}

// ---- undo, redo and the recycle bin ----

TEST_F(NodeCommandsTest, UndoAndRedoNameTheirStepAndShowTheNodeTheyBringBack) {
  EXPECT_FALSE(frm->Item("N_Undo")->isEnabled());
  EXPECT_FALSE(frm->Item("N_Redo")->isEnabled());
  ScriptedPrompts prompts;
  Select({"财务"});
  prompts.ExpectMessage("移到回收站", MsgAnswer::Yes);
  Command("N_DleNode");
  // The undo item names its step, both in the window and in the main frame's copy of the item.
  EXPECT_EQ(frm->Item("N_Undo")->text().toStdString(), "撤销 删除「财务」");
  EXPECT_TRUE(frm->Item("N_Undo")->isEnabled());
  EXPECT_EQ(mainFrame.captions["N_Undo"], "撤销 删除「财务」");
  EXPECT_TRUE(mainFrame.enabledItems["N_Undo"]);
  EXPECT_FALSE(FileExists(DocPath("合同", 5, DtDoc)));

  // Undoing the delete brings the folder back with its files, and selects it. After that nothing
  // is left to undo, and redo takes over the step's name.
  ASSERT_TRUE(frm->TriggerItem("N_Undo"));
  EXPECT_EQ(Captions(NodeAt({})), (std::vector<std::string>{"财务", "人事", "说明"}));
  EXPECT_EQ(Selected(), "财务");
  EXPECT_EQ(ReadFile(DocPath("合同", 5, DtDoc)), "合同 content");
  EXPECT_FALSE(frm->Item("N_Undo")->isEnabled());
  EXPECT_EQ(frm->Item("N_Undo")->text().toStdString(), "撤销");
  EXPECT_EQ(frm->Item("N_Redo")->text().toStdString(), "重做 删除「财务」");

  ASSERT_TRUE(frm->TriggerItem("N_Redo"));
  EXPECT_EQ(Captions(NodeAt({})), (std::vector<std::string>{"人事", "说明"}));
  EXPECT_FALSE(FileExists(DocPath("合同", 5, DtDoc)));
}

// The rename and the two moves are three steps. The first two undos take back the moves, leaving
// 备注 last. The third undoes the rename, which moves the file back to 说明_7.doc.
TEST_F(NodeCommandsTest, RenamesAndConsecutiveMovesAreUndoneOneByOne) {
  ScriptedPrompts prompts;
  Select({"说明"});
  prompts.ExpectInput("新名称", "备注");
  Command("N_EditName");
  Command("N_MoveUp");
  Command("N_MoveUp");
  EXPECT_EQ(Captions(NodeAt({})), (std::vector<std::string>{"备注", "财务", "人事"}));
  EXPECT_EQ(frm->Item("N_Undo")->text().toStdString(), "撤销 上移「备注」");
  Command("N_Undo");
  Command("N_Undo");
  EXPECT_EQ(Captions(NodeAt({})), (std::vector<std::string>{"财务", "人事", "备注"}));
  EXPECT_EQ(Selected(), "备注");
  Command("N_Undo");
  EXPECT_EQ(Captions(NodeAt({})), (std::vector<std::string>{"财务", "人事", "说明"}));
  EXPECT_TRUE(FileExists(DocPath("说明", 7, DtDoc)));
  EXPECT_FALSE(FileExists(DocPath("备注", 7, DtDoc)));
  Command("N_Redo");
  EXPECT_EQ(Captions(NodeAt({})), (std::vector<std::string>{"财务", "人事", "备注"}));
  EXPECT_TRUE(FileExists(DocPath("备注", 7, DtDoc)));
}

TEST_F(NodeCommandsTest, TheRecycleBinWindowRestoresIntoTheTreeAndDestroysAfterAQuestion) {
  ScriptedPrompts prompts;
  Select({"财务", "合同"});
  prompts.ExpectMessage("移到回收站", MsgAnswer::Yes);
  Command("N_DleNode");
  Select({"说明"});
  prompts.ExpectMessage("移到回收站", MsgAnswer::Yes);
  Command("N_DleNode");
  EXPECT_TRUE(mainFrame.enabledItems["N_RecycleBin"]);

  // The bin lists the newest deletion first. The second column gives the folder path, joined with
  // " / ".
  prompts.ExpectExec("TRecycleBinFrm", [&prompts](ModalDialog& m) {
    auto* bin = DialogOf<TRecycleBinFrm>(m);
    EXPECT_EQ(bin->windowTitle().toStdString(), "回收站 - 甲");
    EXPECT_EQ(bin->BinList->topLevelItemCount(), 2);
    QTreeWidgetItem* newest = bin->BinList->topLevelItem(0);
    EXPECT_EQ(newest->text(0).toStdString(), "说明");
    EXPECT_EQ(newest->text(1).toStdString(), "甲");
    QTreeWidgetItem* older = bin->BinList->topLevelItem(1);
    EXPECT_EQ(older->text(1).toStdString(), "甲 / 财务");
    bin->BinList->setCurrentItem(older);
    // The restored 合同 goes to the end of 财务, after 季度, and is selected once the window closes.
    bin->btnRestore->click();
    EXPECT_EQ(bin->BinList->topLevelItemCount(), 1);
    // Purging asks with the item and document counts. It empties the list, which disables 还原.
    prompts.ExpectMessage("确定要彻底删除「说明」吗？\n将彻底删除 1 项，共 1 个文档，不可恢复。", MsgAnswer::Yes);
    bin->btnPurge->click();
    EXPECT_EQ(bin->BinList->topLevelItemCount(), 0);
    EXPECT_FALSE(bin->btnRestore->isEnabled());
    return kModalCancel;
  });
  frm->TriggerItem("N_RecycleBin");
  EXPECT_EQ(Captions(NodeAt({"财务"})), (std::vector<std::string>{"季度", "合同"}));
  EXPECT_EQ(Selected(), "合同");
  EXPECT_EQ(ReadFile(DocPath("合同", 5, DtDoc)), "合同 content");
  EXPECT_FALSE(FileExists(DocPath("说明", 7, DtDoc)));
  // Even with the bin now empty, the undo item stays enabled after the purge.
  EXPECT_TRUE(frm->Item("N_Undo")->isEnabled()) << "destroying is a step too, until the history ends";
}

TEST_F(NodeCommandsTest, TheRecycleBinWindowShowsNamesExactlyAndRestoresIntoTheirFolder) {
  // Blanks at the ends of names, as libraries of older programs hold them.
  ScriptedPrompts prompts;
  // Blanks are set on the records directly, then shown through a rebuild. The bin's columns must
  // keep them: " 财务 " after "甲 / " gives the double blank.
  Record({"财务", "合同"})->Mc = "合同 ";
  Record({"财务"})->Mc = " 财务 ";
  frm->RebuildTree();
  Select({" 财务 ", "合同 "});
  prompts.ExpectMessage("移到回收站", MsgAnswer::Yes);
  Command("N_DleNode");

  prompts.ExpectExec("TRecycleBinFrm", [](ModalDialog& m) {
    auto* bin = DialogOf<TRecycleBinFrm>(m);
    QTreeWidgetItem* item = bin->BinList->topLevelItem(0);
    EXPECT_EQ(item->text(0).toStdString(), "合同 ");
    EXPECT_EQ(item->text(1).toStdString(), "甲 /  财务 ");
    bin->BinList->setCurrentItem(item);
    bin->btnRestore->click();
    return kModalCancel;
  });
  frm->TriggerItem("N_RecycleBin");
  // 合同  goes back into the folder " 财务 ", found by its exact name.
  EXPECT_EQ(Captions(NodeAt({" 财务 "})), (std::vector<std::string>{"季度", "合同 "}));
}

TEST_F(NodeCommandsTest, AClosedWorkspaceLeavesNothingToUndo) {
  ScriptedPrompts prompts;
  Select({"人事"});
  prompts.ExpectInput("请输入文件夹名称", "新");
  Command("N_AddNode");
  EXPECT_TRUE(mainFrame.enabledItems["N_Undo"]);
  // Closing the window resets the main frame's undo item and disables the recycle bin item.
  CloseWindow();
  EXPECT_FALSE(mainFrame.enabledItems["N_Undo"]);
  EXPECT_FALSE(mainFrame.enabledItems["N_RecycleBin"]);
  EXPECT_EQ(mainFrame.captions["N_Undo"], "撤销");
}

// ---- the keyboard ----

TEST_F(NodeCommandsTest, TheTreeAnswersTheKeyboardAsItsMenuDoes) {
  ScriptedPrompts prompts;
  Select({"说明"});
  prompts.ExpectInput("新名称", "备注");
  // F2 renames, Return opens a document, and Return on a folder does nothing. Ctrl+V before any
  // Ctrl+C pastes nothing.
  QTest::keyClick(Tree(), Qt::Key_F2);
  EXPECT_EQ(Captions(NodeAt({})), (std::vector<std::string>{"财务", "人事", "备注"}));
  prompts.ExpectOpenDocument(DocPath("备注", 7, DtDoc), "application/msword");
  QTest::keyClick(Tree(), Qt::Key_Return);
  QTest::keyClick(Tree(), Qt::Key_V, Qt::ControlModifier);  // nothing copied yet: paste is off
  QTest::keyClick(Tree(), Qt::Key_C, Qt::ControlModifier);
  Select({"人事"});
  QTest::keyClick(Tree(), Qt::Key_Return);  // a folder: nothing to open
  // The paste adds a copy of 备注 into the selected folder 人事. The root keeps its own 备注, and the
  // pasted node becomes the selection.
  QTest::keyClick(Tree(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Captions(NodeAt({"人事"})), (std::vector<std::string>{"备注"}));
  EXPECT_EQ(Captions(NodeAt({})), (std::vector<std::string>{"财务", "人事", "备注"}));
  // Delete offers to remove the pasted 备注. Answering No keeps it, and Done confirms no scripted
  // prompt was left over.
  prompts.ExpectMessage("将删除：文档「备注」", MsgAnswer::No);  // the pasted node is selected
  QTest::keyClick(Tree(), Qt::Key_Delete);
  EXPECT_TRUE(prompts.Done());
}

TEST_F(NodeCommandsTest, TheMenuKeyAndShiftF10OpenTheMenuUnderTheSelectedRow) {
  Select({"说明"});
  const QRect row = Tree()->visualRect(Tree()->currentIndex());
  // The menu key and Shift+F10 both open PmTxt at the bottom-left corner of the selected row, in
  // screen coordinates.
  const QPoint expected = Tree()->viewport()->mapToGlobal(row.bottomLeft());
  for (auto [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
    QTest::keyClick(Tree(), key, modifiers);
    EXPECT_TRUE(frm->findChild<QMenu*>("PmTxt")->isVisible()) << key;
    EXPECT_EQ(frm->findChild<QMenu*>("PmTxt")->pos(), expected) << key;
    frm->findChild<QMenu*>("PmTxt")->hide();
  }
}

TEST_F(NodeCommandsTest, ImportDialogsStartOutsideTheProgramThenWhereTheUserLastWas) {
  ScriptedPrompts prompts;
  Select({"财务"});
  prompts.ExpectOpenFile(std::nullopt);
  Command("N_AddTxt");
  // The first import dialog opens in a non-empty directory outside AppDir. After a file has been
  // chosen from Outside(), later dialogs open there, even after a cancel in between.
  EXPECT_FALSE(prompts.last().file.directory.empty());
  EXPECT_NE(prompts.last().file.directory.rfind(AppDir(), 0), 0u) << prompts.last().file.directory;
  prompts.ExpectOpenFile(Source("a.doc"));
  Command("N_AddTxt");
  prompts.ExpectOpenFile(std::nullopt);
  Command("N_AddTxt");
  EXPECT_EQ(prompts.last().file.directory, Outside());
}
