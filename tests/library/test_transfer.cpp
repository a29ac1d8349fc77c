// Copy and paste, drops inside the tree and copies from another library, in the core.
#include "library/nodeops.h"
#include "library/transfer.h"
#include "libraryfixture.h"
#include "scriptedprompts.h"

namespace {

// Every test starts from the sample that MakeSample builds. As the trees below show, it is 财务(合同:5
// 季度:6) 人事 说明:7, with the id counter at 8.
class TransferTest : public LibraryTest {
 protected:
  void SetUp() override { MakeSample(); }
};

TEST_F(TransferTest, PasteIsATrueCopyWithNewIdsTopDownAndCopiedFiles) {
  Clipboard clip;
  // The clipboard holds a copy of 财务 and records which library folder it came from. The same
  // clipboard then pastes twice.
  CopyToClipboard(clip, lib, Rec("财务"));
  EXPECT_EQ(clip.folder, lib.Folder());
  // An index of -1 appends to the list, here to 人事's children. The later paste inserts at index 2
  // of the top list, before 说明.
  ASSERT_NE(Paste(lib, clip, ChildrenOf(lib, &Rec("人事")), -1), nullptr);
  ASSERT_NE(Paste(lib, clip, Top(), 2), nullptr);
  // New ids are handed out top-down, 合同 before 季度. The first paste takes 8 and 9 and the second
  // takes 10 and 11, so the counter ends at 12.
  EXPECT_EQ(Tree(), "财务(合同:5 季度:6) 人事(财务(合同:8 季度:9)) 财务(合同:10 季度:11) 说明:7");
  EXPECT_EQ(lib.Counter(), 12);
  for (int id : {8, 10}) EXPECT_EQ(ReadFile(DocPath("合同", id, DtDoc)), "合同 content");
  for (int id : {9, 11}) EXPECT_EQ(ReadFile(DocPath("季度", id, DtXls)), "季度 content");
  EXPECT_EQ(clip.Node()->ChildList->ObAt(0)->Mc, "合同");
  // The clipboard still holds id 5 after both pastes, so each paste draws its ids afresh.
  EXPECT_EQ(static_cast<const TCodeOb*>(clip.Node()->ChildList->ObAt(0))->ID, 5) << "the clipboard keeps its ids";
  EXPECT_TRUE(lib.Modified());
}

TEST_F(TransferTest, ThePasteOfAMissingFileIsToldOnlyInsideAFolder) {
  Clipboard clip;
  CopyToClipboard(clip, lib, Rec("财务"));
  Clipboard single;
  CopyToClipboard(single, lib, Rec("说明"));
  std::filesystem::remove(DocPath("季度", 6, DtXls));
  std::filesystem::remove(DocPath("说明", 7, DtDoc));
  ScriptedPrompts prompts;
  prompts.ExpectMessage("拷贝文件出错！");
  // Pasting the folder raises the error once. Its records are still added, with ids 8 and 9, and
  // only 合同_8.doc is copied.
  Paste(lib, clip, Top(), -1);
  // A single document whose file is missing still gets id 10, with no message.
  Paste(lib, single, Top(), -1);  // silent
  EXPECT_EQ(Tree(), "财务(合同:5 季度:6) 人事 说明:7 财务(合同:8 季度:9) 说明:10");
  EXPECT_EQ(Files(), (std::set<std::string>{"合同_5.doc", "合同_8.doc"}));
}

TEST_F(TransferTest, AnEmptyClipboardPastesNothing) {
  Clipboard clip;
  // With nothing copied, Paste returns nullptr and leaves the library unmodified.
  EXPECT_EQ(Paste(lib, clip, Top(), -1), nullptr);
  EXPECT_FALSE(lib.Modified());
}

TEST_F(TransferTest, DropsMoveOrKeepTheOriginalWithTheSameIdsAndFiles) {
  // Onto a document: before it, also within its own list.
  MoveByDrop(lib, Top(), 2, *Rec("财务").ChildList, &Rec("财务", "季度"), false);
  EXPECT_EQ(Tree(), "财务(合同:5 说明:7 季度:6) 人事");
  // Within one list, 合同 leaves index 0, giving 说明 季度, and then goes in before 季度, giving 说明 合同 季度.
  MoveByDrop(lib, *Rec("财务").ChildList, 0, *Rec("财务").ChildList, &Rec("财务", "季度"), false);
  EXPECT_EQ(Tree(), "财务(说明:7 合同:5 季度:6) 人事");
  // Onto a folder: last in it, the original kept when asked.
  MoveByDrop(lib, *Rec("财务").ChildList, 2, ChildrenOf(lib, &Rec("人事")), nullptr, true);
  EXPECT_EQ(Tree(), "财务(说明:7 合同:5 季度:6) 人事(季度:6)");
  EXPECT_EQ(Files(), (std::set<std::string>{"合同_5.doc", "季度_6.xls", "说明_7.doc"}));
  EXPECT_EQ(lib.Counter(), 8) << "a drop hands out no ids";
}

// A node dropped into itself or below itself would be taken out with the place it
// goes to: refused in both drag modes, whatever the caller.
TEST_F(TransferTest, ADropIntoTheDraggedNodesOwnSubtreeIsRefused) {
  TCodeOb& deep = AddFolder(*Rec("财务").ChildList, "深");
  AddDoc(*deep.ChildList, "清单", DtDoc, 9);
  const std::string tree = Tree();
  for (const bool keepOriginal : {false, true}) {
    SCOPED_TRACE(keepOriginal ? "copy" : "move");
    // Dropping 财务 into its own child list is refused. The same holds one level lower, in 深's list.
    EXPECT_EQ(MoveByDrop(lib, Top(), 0, *Rec("财务").ChildList, nullptr, keepOriginal), nullptr);
    EXPECT_EQ(MoveByDrop(lib, Top(), 0, *deep.ChildList, nullptr, keepOriginal), nullptr);
    EXPECT_EQ(Tree(), tree);
    // A refused drop leaves nothing to undo.
    EXPECT_FALSE(lib.Steps().CanUndo());
  }
  EXPECT_EQ(Files(), (std::set<std::string>{"合同_5.doc", "季度_6.xls", "说明_7.doc", "清单_9.doc"}));
}

TEST_F(TransferTest, CopiesFromAnotherLibraryGetNewIdsAndFilesAndLeaveTheSourceAlone) {
  // The source library is built by hand: folder 资料 holds document 图纸 with id 3 and its file.
  Library other("乙", folders.DataDir(), nullptr);
  auto folder = std::make_unique<TCodeOb>();
  folder->Mc = "资料";
  folder->ChildList = std::make_unique<TCodeList>();
  folder->ChildList->AddOb(std::make_unique<TCodeOb>());
  auto* drawing = static_cast<TCodeOb*>(folder->ChildList->ObAt(0));
  drawing->Mc = "图纸";
  drawing->NodeStyle = DtDoc;
  drawing->ID = 3;
  other.Records().AddOb(std::move(folder));
  WriteFile(other.DocFile(*drawing), "乙的图纸");

  ASSERT_NE(CopyFromLibrary(lib, other, drawing, Top()), nullptr);
  // A null record copies the whole other library as a folder named 乙. It lands after the single
  // copy, so 图纸 gets id 9.
  ASSERT_NE(CopyFromLibrary(lib, other, nullptr, ChildrenOf(lib, &Rec("人事"))), nullptr);
  EXPECT_EQ(Tree(), "财务(合同:5 季度:6) 人事(乙(资料(图纸:9))) 说明:7 图纸:8");
  EXPECT_EQ(ReadFile(DocPath("图纸", 8, DtDoc)), "乙的图纸");
  EXPECT_EQ(ReadFile(DocPath("图纸", 9, DtDoc)), "乙的图纸");
  EXPECT_EQ(drawing->ID, 3);
  EXPECT_EQ(ReadFile(other.DocFile(*drawing)), "乙的图纸");

  std::filesystem::remove(other.DocFile(*drawing));
  ScriptedPrompts prompts;
  prompts.ExpectMessage("拷贝文件出错！");
  // Once the source file is gone, each copy tells the error. The prompt title differs between a
  // single-record copy and a whole-library copy.
  CopyFromLibrary(lib, other, drawing, Top());
  EXPECT_EQ(prompts.last().title, "Talvik提示");
  prompts.ExpectMessage("拷贝文件出错！");
  CopyFromLibrary(lib, other, nullptr, Top());
  EXPECT_EQ(prompts.last().title, "Morv 提示");
  // The two failed copies still took ids 10 and 11, so the counter reaches 12.
  EXPECT_EQ(lib.Counter(), 12);
}

}  // namespace
