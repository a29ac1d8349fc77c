// The recycle bin: deletions go there with their files, come back into the old
// place (or the top level), with new ids only where theirs are taken, and are
// destroyed only by purging.
#include <filesystem>

#include "library/check.h"
#include "library/librarybin.h"
#include "library/nodeops.h"
#include "library/recyclebin.h"
#include "libraryfixture.h"
#include "platform/fsops.h"
#include "scriptedprompts.h"

namespace {

namespace fs = std::filesystem;

class RecycleBinTest : public LibraryTest {
 protected:
  void SetUp() override { MakeSample(); }

  // The one item of the bin.
  BinItem OnlyItem() const {
    const std::vector<BinItem> items = ListBin(lib);
    EXPECT_EQ(items.size(), 1u);
    return items.empty() ? BinItem{} : items.front();
  }
};

TEST_F(RecycleBinTest, ADeletedFolderGoesToTheBinWithItsFiles) {
  DeleteNode(lib, Top(), 0);
  EXPECT_EQ(Tree(), "人事 说明:7");
  EXPECT_EQ(Files(), std::set<std::string>{"说明_7.doc"});
  const BinItem item = OnlyItem();
  EXPECT_EQ(item.name, "财务");
  EXPECT_EQ(item.kind, DtFolder);
  EXPECT_EQ(item.path, "甲");
  EXPECT_EQ(item.documents, 2);
  EXPECT_FALSE(item.deleted.empty());
  EXPECT_EQ(ReadFile(lib.BinFolder() + item.id + "/files/合同_5.doc"), "合同 content");
}

TEST_F(RecycleBinTest, RestorePutsAnItemAtTheEndOfItsOldFolderWithItsFiles) {
  DeleteNode(lib, *Rec("财务").ChildList, 0);
  EXPECT_EQ(OnlyItem().path, "甲 / 财务");
  TCodeOb* restored = RestoreFromBin(lib, OnlyItem().id);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->Mc, "合同");
  EXPECT_EQ(Tree(), "财务(季度:6 合同:5) 人事 说明:7");
  EXPECT_EQ(ReadFile(DocPath("合同", 5, DtDoc)), "合同 content");
  EXPECT_TRUE(ListBin(lib).empty());
  EXPECT_EQ(lib.Counter(), 8);
}

TEST_F(RecycleBinTest, RestoreGoesToTheTopLevelWhenItsFolderIsGone) {
  DeleteNode(lib, *Rec("财务").ChildList, 1);
  const std::string id = OnlyItem().id;
  RenameNode(lib, Rec("财务"), "账目");
  ASSERT_NE(RestoreFromBin(lib, id), nullptr);
  EXPECT_EQ(Tree(), "账目(合同:5) 人事 说明:7 季度:6");
  EXPECT_EQ(ReadFile(DocPath("季度", 6, DtXls)), "季度 content");
}

TEST_F(RecycleBinTest, RestoreFindsItsFolderByNameWhenItsPlaceChanged) {
  DeleteNode(lib, *Rec("财务").ChildList, 0);
  const std::string id = OnlyItem().id;
  MoveNode(lib, Top(), 0, 1);
  ASSERT_NE(RestoreFromBin(lib, id), nullptr);
  EXPECT_EQ(Tree(), "人事 财务(季度:6 合同:5) 说明:7");
}

TEST_F(RecycleBinTest, RestoreGivesNewIdsWhereTheOldOnesAreTaken) {
  DeleteNode(lib, Top(), 2);
  const std::string id = OnlyItem().id;
  AddDoc(Top(), "说明", DtDoc, 7);  // a new document under the same id and file name
  WriteFile(DocPath("说明", 7, DtDoc), "the new one");
  ASSERT_NE(RestoreFromBin(lib, id), nullptr);
  EXPECT_EQ(Tree(), "财务(合同:5 季度:6) 人事 说明:7 说明:8");
  EXPECT_EQ(ReadFile(DocPath("说明", 7, DtDoc)), "the new one");
  EXPECT_EQ(ReadFile(DocPath("说明", 8, DtDoc)), "说明 content");
  EXPECT_EQ(lib.Counter(), 9);
}

// Two records naming one file (a drag that copied): the file goes only with the last
// of them, and each bin item can be put back on its own.
TEST_F(RecycleBinTest, ASharedFileGoesOnlyWithItsLastRecordAndEachItemRestoresWithAFile) {
  AddDoc(*Rec("财务").ChildList, "说明", DtDoc, 7, false);
  DeleteNode(lib, *Rec("财务").ChildList, 2);
  EXPECT_EQ(OnlyItem().documents, 1);
  EXPECT_EQ(ReadFile(DocPath("说明", 7, DtDoc)), "说明 content") << "stays for the other record";
  const std::string first = OnlyItem().id;
  DeleteNode(lib, Top(), 2);
  EXPECT_FALSE(fs::exists(DocPath("说明", 7, DtDoc))) << "went with the last record";

  // The first restored takes the id and file back; the second, whose id is then
  // taken, a new id with its own copy.
  ASSERT_NE(RestoreFromBin(lib, first), nullptr);
  EXPECT_EQ(Tree(), "财务(合同:5 季度:6 说明:7) 人事");
  EXPECT_EQ(ReadFile(DocPath("说明", 7, DtDoc)), "说明 content");
  ASSERT_NE(RestoreFromBin(lib, OnlyItem().id), nullptr);
  EXPECT_EQ(Tree(), "财务(合同:5 季度:6 说明:7) 人事 说明:8");
  EXPECT_EQ(ReadFile(DocPath("说明", 8, DtDoc)), "说明 content");
  EXPECT_TRUE(CheckLibrary(lib).Sound());
}

TEST_F(RecycleBinTest, AnItemWithoutItsFileTakesACopyFromTheItemThatKeepsIt) {
  // As the bin of an older version left them: the first item without the shared file.
  AddDoc(*Rec("财务").ChildList, "说明", DtDoc, 7, false);
  DeleteNode(lib, *Rec("财务").ChildList, 2);
  const std::string first = OnlyItem().id;
  fs::remove(lib.BinFolder() + first + "/files/说明_7.doc");
  DeleteNode(lib, Top(), 2);
  ASSERT_NE(RestoreFromBin(lib, first), nullptr);
  EXPECT_EQ(Tree(), "财务(合同:5 季度:6 说明:7) 人事");
  EXPECT_EQ(ReadFile(DocPath("说明", 7, DtDoc)), "说明 content");
  ASSERT_EQ(ListBin(lib).size(), 1u);
  EXPECT_TRUE(fs::exists(lib.BinFolder() + ListBin(lib)[0].id + "/files/说明_7.doc")) << "still kept there";
}

TEST_F(RecycleBinTest, TheBinOutlivesTheSessionAndARestoreIsOneStep) {
  DeleteNode(lib, Top(), 0);
  ASSERT_TRUE(lib.Save(false));
  std::unique_ptr<Library> again = Library::Load("甲", folders.DataDir(), false);
  ASSERT_NE(again, nullptr);
  const std::vector<BinItem> items = ListBin(*again);
  ASSERT_EQ(items.size(), 1u);
  ASSERT_NE(RestoreFromBin(*again, items[0].id), nullptr);
  EXPECT_EQ(again->Steps().UndoCaption(), "还原「财务」");
  EXPECT_EQ(again->Records().Count(), 3);
  EXPECT_EQ(ReadFile(DocPath("季度", 6, DtXls)), "季度 content");

  again->Steps().Undo(*again);
  EXPECT_EQ(again->Records().Count(), 2);
  ASSERT_EQ(ListBin(*again).size(), 1u);
  EXPECT_FALSE(fs::exists(DocPath("季度", 6, DtXls)));
  again->Steps().Redo(*again);
  EXPECT_EQ(again->Records().Count(), 3);
  EXPECT_TRUE(ListBin(*again).empty());
}

// A file no record names goes into the bin as the document it would be: undone it is
// the same file again, restored a document with its file.
TEST_F(RecycleBinTest, AnOrphanFileGoesToTheBinAsADocument) {
  struct Case {
    const char* file;
    const char* document;  // as the bin lists it and a restore names it
    TDocType kind;
    const char* restoredFile;
  };
  const Case cases[] = {
      {"外来_20.doc", "外来", DtDoc, "外来_8.doc"},
      {"记事.txt", "记事", DtDoc, "记事_8.txt"},
      {"预算_3.xlsx", "预算", DtXls, "预算_8.xlsx"},
  };
  ASSERT_TRUE(lib.Save(false));
  const std::string start = Tree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFile(lib.Folder() + c.file, "orphan");
    const std::set<std::string> before = Files();

    ASSERT_TRUE(MoveOrphanToBin(lib, c.file));
    EXPECT_FALSE(fs::exists(lib.Folder() + c.file));
    EXPECT_EQ(Tree(), start) << "the records are as they were";
    EXPECT_EQ(OnlyItem().name, c.document);
    EXPECT_EQ(OnlyItem().kind, c.kind);
    EXPECT_TRUE(CheckLibrary(lib).orphans.empty());

    lib.Steps().Undo(lib);
    EXPECT_EQ(ReadFile(lib.Folder() + c.file), "orphan");
    EXPECT_EQ(Files(), before);
    EXPECT_TRUE(ListBin(lib).empty());
    EXPECT_EQ(lib.Counter(), 8);
    EXPECT_TRUE(lib.Steps().AtSaved());

    lib.Steps().Redo(lib);
    ASSERT_NE(RestoreFromBin(lib, OnlyItem().id), nullptr);
    EXPECT_EQ(Tree(), start + " " + c.document + ":8");
    EXPECT_EQ(ReadFile(lib.Folder() + c.restoredFile), "orphan");
    EXPECT_TRUE(CheckLibrary(lib).Sound());

    // Back to the start for the next file.
    lib.Steps().Undo(lib);
    lib.Steps().Undo(lib);
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Tree(), start);
    ASSERT_TRUE(fs::remove(lib.Folder() + c.file));
  }
}

TEST_F(RecycleBinTest, OnlyAFileNoRecordNamesGoesToTheBinAlone) {
  for (const char* file : {"合同_5.doc", "不在_9.doc", ".回收站", "../甲.xxk", ""}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(MoveOrphanToBin(lib, file));
  }
  EXPECT_EQ(ReadFile(DocPath("合同", 5, DtDoc)), "合同 content");
  EXPECT_TRUE(ListBin(lib).empty());
  EXPECT_FALSE(lib.Steps().CanUndo());
}

TEST(RecycleBinNames, NamesComeBackExactlyAndRestoreFindsTheirFolder) {
  // Blanks at either end and line breaks, which an INI value cannot hold as they are,
  // and names it holds plainly (an item of those reads as older items were written).
  for (const std::string name : {" a", "a ", "a\nb", "；", "100%", "普通"}) {
    SCOPED_TRACE(name);
    LibrarySample s;
    s.MakeSample();
    TCodeOb& folder = s.AddFolder(s.Top(), name);
    s.AddDoc(*folder.ChildList, "报告", DtDoc, 9);
    s.SetCounter(10);
    s.AddFolder(s.Top(), "a");  // where a trimmed or cut name would lead
    DeleteNode(s.lib, *folder.ChildList, 0);
    std::vector<BinItem> items = ListBin(s.lib);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].path, "甲 / " + name);
    ASSERT_NE(RestoreFromBin(s.lib, items[0].id), nullptr);
    const std::string tree = "财务(合同:5 季度:6) 人事 说明:7 " + name + "(报告:9) a()";
    EXPECT_EQ(s.Tree(), tree);

    DeleteNode(s.lib, s.Top(), 3);
    items = ListBin(s.lib);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, name);
    ASSERT_NE(RestoreFromBin(s.lib, items[0].id), nullptr);
    EXPECT_EQ(s.Tree(), "财务(合同:5 季度:6) 人事 说明:7 a() " + name + "(报告:9)");
  }
}

// Destroying is a step: the items wait for an undo, or for a discard of unsaved
// changes that still need their files, until the history ends.
TEST_F(RecycleBinTest, PurgeAndEmptyAreStepsAndDestroyTheItemsWhenTheHistoryEnds) {
  DeleteNode(lib, Top(), 0);
  DeleteNode(lib, Top(), 1);
  const std::vector<BinItem> items = ListBin(lib);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "说明") << "the newest first";
  EXPECT_TRUE(PurgeFromBin(lib, items[0].id));
  EXPECT_EQ(ListBin(lib).size(), 1u);
  EXPECT_EQ(lib.Steps().UndoCaption(), "彻底删除「说明」");
  lib.Steps().Undo(lib);
  EXPECT_EQ(ListBin(lib).size(), 2u);
  lib.Steps().Redo(lib);

  DeleteNode(lib, Top(), 0);
  EXPECT_TRUE(EmptyBin(lib));
  EXPECT_TRUE(ListBin(lib).empty());
  EXPECT_EQ(lib.Steps().UndoCaption(), "清空回收站");
  EXPECT_EQ(Tree(), "");
  EXPECT_TRUE(Files().empty());
  lib.Steps().Undo(lib);
  lib.Steps().Undo(lib);
  EXPECT_EQ(Tree(), "人事");
  EXPECT_EQ(ListBin(lib).size(), 1u);
  EXPECT_EQ(ReadFile(lib.BinFolder() + ListBin(lib)[0].id + "/files/合同_5.doc"), "合同 content");

  lib.Steps().Redo(lib);
  lib.Steps().Redo(lib);
  lib.Steps().Clear();
  EXPECT_TRUE(FolderEntries(lib.BinFolder()).empty()) << "nothing left once the history ends";
}

TEST_F(RecycleBinTest, ABinEmptiedWhileTheLibraryMatchesItsFileLeavesItSo) {
  DeleteNode(lib, Top(), 2);
  ASSERT_TRUE(lib.Save(false));
  EXPECT_TRUE(EmptyBin(lib));
  EXPECT_FALSE(lib.Modified());
  EXPECT_TRUE(lib.Steps().AtSaved()) << "a discard now keeps the bin empty";
}

TEST_F(RecycleBinTest, ItemNamesFromOutsideTheBinAreRefused) {
  ScriptedPrompts prompts;
  for (const char* id : {"", "..", ".undo-1-1", "../甲", "a/b"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(PurgeFromBin(lib, id));
    EXPECT_EQ(RestoreFromBin(lib, id), nullptr);
  }
  EXPECT_TRUE(fs::exists(lib.Folder()));
  EXPECT_EQ(Tree(), "财务(合同:5 季度:6) 人事 说明:7");
}

TEST_F(RecycleBinTest, AnItemThatCannotBeReadIsToldAndLeftAlone) {
  DeleteNode(lib, Top(), 2);
  const std::string id = OnlyItem().id;
  WriteFile(lib.BinFolder() + id + "/node.xxk", "damaged");
  ScriptedPrompts prompts;
  prompts.ExpectMessage("回收站中的这一项无法读取");
  EXPECT_EQ(RestoreFromBin(lib, id), nullptr);
  EXPECT_TRUE(fs::exists(lib.BinFolder() + id + "/files/说明_7.doc"));
}

TEST_F(RecycleBinTest, ADeletedLibraryGoesWholeToTheLibraryBinAndComesBack) {
  DeleteNode(lib, Top(), 2);  // the library's own bin travels with it
  ASSERT_TRUE(lib.Save(false));
  ASSERT_TRUE(MoveLibraryToBin(folders, "甲", 46000.5));
  EXPECT_FALSE(fs::exists(lib.File()));
  EXPECT_FALSE(fs::exists(lib.Folder()));
  std::vector<LibraryBinItem> items = ListLibraryBin(folders);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "甲");
  EXPECT_EQ(items[0].documents, 2);
  EXPECT_DOUBLE_EQ(items[0].creDate, 46000.5);

  EXPECT_EQ(RestoreLibrary(folders, items[0].id), "甲");
  EXPECT_TRUE(ListLibraryBin(folders).empty());
  std::unique_ptr<Library> back = Library::Load("甲", folders.DataDir(), false);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Records().Count(), 2);
  EXPECT_EQ(ListBin(*back).size(), 1u);
  EXPECT_EQ(ReadFile(DocPath("合同", 5, DtDoc)), "合同 content");
}

TEST_F(RecycleBinTest, ALibraryIsNotRestoredOverOneOfTheSameName) {
  ASSERT_TRUE(lib.Save(false));
  ASSERT_TRUE(MoveLibraryToBin(folders, "甲", 46000.5));
  WriteFile(lib.File(), "a new library of that name");
  ScriptedPrompts prompts;
  prompts.ExpectMessage("已有名为「甲」的信息库，无法还原！");
  EXPECT_EQ(RestoreLibrary(folders, ListLibraryBin(folders)[0].id), "");
  EXPECT_EQ(ReadFile(lib.File()), "a new library of that name");
  EXPECT_EQ(ListLibraryBin(folders).size(), 1u);
}

TEST_F(RecycleBinTest, TheLibraryBinIsPurgedAndEmptiedOnlyByItsOwnNames) {
  ASSERT_TRUE(lib.Save(false));
  ASSERT_TRUE(MoveLibraryToBin(folders, "甲", 46000.5));
  Library other("乙", folders.DataDir(), nullptr);
  ASSERT_TRUE(other.Save(false));
  ASSERT_TRUE(MoveLibraryToBin(folders, "乙", 0));
  const std::vector<LibraryBinItem> items = ListLibraryBin(folders);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "乙");
  for (const char* id : {"", "..", "../信息库文件"}) EXPECT_FALSE(PurgeLibrary(folders, id)) << id;
  EXPECT_TRUE(fs::exists(folders.DataDir()));
  EXPECT_TRUE(PurgeLibrary(folders, items[0].id));
  EXPECT_EQ(ListLibraryBin(folders).size(), 1u);
  EXPECT_TRUE(EmptyLibraryBin(folders));
  EXPECT_TRUE(ListLibraryBin(folders).empty());
}

}  // namespace
