// The catalogue's operations on whole libraries: the entry and the library's files
// change together, or neither does.
#include <filesystem>
#include <functional>

#include "cataloguefixture.h"
#include "library/librarybin.h"
#include "platform/fsops.h"
#include "scriptedprompts.h"

namespace fs = std::filesystem;

namespace {

// The message for names that cannot be file names, such as "a/b", "..", "." or an empty stem;
// rename, import and export share it.
const char* const kIllegal = "信息库名为非法值!";

// Every case renames entry 0. Only the last one succeeds, so the cases before it all act on "A"
// and must leave it unchanged.
TEST_F(CatalogueTest, ARenameMovesTheFolderAndTheFileAndARefusalChangesNothing) {
  struct Case {
    const char* newName;
    const char* told;  // empty when renamed
  } cases[] = {
      {"B", "已经存在同名的文件，请重新命名！"},
      {"a/b", kIllegal},
      {"..", kIllegal},
      {"A", ""},  // the same name: nothing to do, nothing told
      {"乙", ""},
  };
  for (const char* name : {"A", "B"}) MakeLibrary(name);
  ListInMemory({"A", "B"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newName);
    ScriptedPrompts prompts;
    if (*c.told) prompts.ExpectMessage(c.told);
    // True only for "乙". Renaming "A" to "A" returns false even though it is no error.
    EXPECT_EQ(catalogue->Rename(0, c.newName), std::string(c.newName) == "乙");
  }
  // The renamed library keeps index 0, and "B" is untouched.
  EXPECT_EQ(Names(), (NameList{"乙", "B"}));
  EXPECT_EQ(ReadFile(folders.LibraryFolder("乙") + "doc_1.doc"), "doc");
  EXPECT_TRUE(FileExists(folders.LibraryFile("乙")));
  EXPECT_FALSE(fs::exists(folders.LibraryFile("A")));
  EXPECT_FALSE(fs::exists(folders.LibraryFolder("A")));
  EXPECT_TRUE(FileExists(folders.LibraryFile("B")));
}

TEST_F(CatalogueTest, ARenameWhoseFileCannotBeRenamedPutsTheDocumentFolderBack) {
  MakeLibrary("甲");
  ListInMemory({"甲"});
  // A folder where the new library file goes: the rename fails for every user.
  fs::create_directories(folders.LibraryFile("乙") + "/in the way");
  // The error message ends with the path of the library file that could not be moved.
  ScriptedPrompts prompts;
  prompts.ExpectMessage("重命名信息库文件时出现异常！\n" + folders.LibraryFile("甲"));
  EXPECT_FALSE(catalogue->Rename(0, "乙"));
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  // Without this sentence in the message, the document folder was moved back to its old name.
  EXPECT_EQ(prompts.last().text.find("文档文件夹未能改回原名"), std::string::npos) << "the folder went back";
  EXPECT_EQ(Names(), NameList{"甲"});
  EXPECT_TRUE(FileExists(folders.LibraryFile("甲")));
  EXPECT_EQ(ReadFile(folders.LibraryFolder("甲") + "doc_1.doc"), "doc");
  EXPECT_FALSE(fs::exists(folders.LibraryFolder("乙")));
}

TEST_F(CatalogueTest, AnExportedLibraryImportsBackWithItsDocuments) {
  MakeLibrary("甲");
  ListInMemory({"甲"});
  ASSERT_TRUE(catalogue->CanExport(0));
  {
    ScriptedPrompts prompts;  // nothing asked: no file stands there
    // The target has no extension; Export adds ".xxk" to the file and names the document folder
    // after the bare name.
    ASSERT_TRUE(catalogue->Export(0, Outside("备份")));
  }
  EXPECT_EQ(ReadFile(Outside("备份.xxk")), ReadFile(folders.LibraryFile("甲"))) << "\".xxk\" added";
  EXPECT_EQ(ReadFile(Outside("备份/doc_1.doc")), "doc") << "the folder is named as the copy";

  ScriptedPrompts prompts;
  // The library name is the file's stem "备份", and the new entry goes to the top.
  ASSERT_TRUE(catalogue->Import(Outside("备份.xxk")));
  EXPECT_EQ(Names(), (NameList{"备份", "甲"}));
  // Later than the fixture's default date 45000.5, so the import sets a fresh date.
  EXPECT_GT(catalogue->Entry(0)->CreDate, 45000.5) << "dated now";
  EXPECT_EQ(ReadFile(folders.LibraryFile("备份")), ReadFile(folders.LibraryFile("甲")));
  EXPECT_EQ(ReadFile(folders.LibraryFolder("备份") + "doc_1.doc"), "doc");
}

TEST_F(CatalogueTest, AnExportOverAnExistingFileAsksFirstAndCopiesTheDocumentsAnyway) {
  MakeLibrary("甲");
  ListInMemory({"甲"});
  WriteFile(Outside("甲.XXK"), "old");
  // "No" runs first, so the file still holds "old" at that point; "Yes" then overwrites it. The
  // uppercase ".XXK" is kept as given.
  for (MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
    ScriptedPrompts prompts;
    prompts.ExpectMessage("要导出的目录下存在同名文件，是否覆盖此文件？", answer);
    // Export reports success either way, and the document folder "甲" is copied on both passes.
    EXPECT_TRUE(catalogue->Export(0, Outside("甲.XXK")));
    EXPECT_EQ(prompts.last().defaultAnswer, MsgAnswer::Yes);
    EXPECT_EQ(ReadFile(Outside("甲/doc_1.doc")), "doc");
    EXPECT_EQ(ReadFile(Outside("甲.XXK")) == "old", answer == MsgAnswer::No);
  }
}

TEST_F(CatalogueTest, ImportsAndExportsThatCannotBeDoneChangeNothing) {
  MakeLibrary("甲");
  // A library file in the data folder with no document folder and no entry in the list, used by
  // the last import below.
  MakeLibrary("unlisted", false);
  // "a/b" is listed but can never be a file.
  ListInMemory({"甲", "a/b"});
  WriteFile(Outside("甲.xxk"), "another 甲");
  WriteFile(Outside("..xxk"), "library");
  struct Case {
    const char* what;
    std::function<bool()> run;
    const char* told;
  } cases[] = {
      {"import of a missing file", [&] { return catalogue->Import(Outside("无.xxk")); },
       "要导入的信息库库文件不存在！"},
      {"import of a listed name", [&] { return catalogue->Import(Outside("甲.xxk")); }, "信息库已经存在列表中！"},
      {"import of an unusable name", [&] { return catalogue->Import(Outside("..xxk")); }, kIllegal},
      {"export to an unusable name", [&] { return catalogue->Export(0, Outside(".xxk")); }, kIllegal},
      {"export to a name too long", [&] { return catalogue->Export(0, Outside(std::string(252, 'n'))); },
       "信息库名太长"},
  };
  // Each refusal must show exactly its message with the error icon and return false.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompts prompts;
    prompts.ExpectMessage(c.told);
    EXPECT_FALSE(c.run());
    EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  }
  EXPECT_FALSE(catalogue->CanExport(1)) << "a name that cannot be a file has nothing to export";
  // The list has only two entries, so index 2 is out of range and gives false.
  EXPECT_FALSE(catalogue->CanExport(2));
  EXPECT_EQ(Names(), (NameList{"甲", "a/b"}));
  EXPECT_NE(ReadFile(folders.LibraryFile("甲")), "another 甲");
  // Only the two files written before the cases stand in the outside folder.
  EXPECT_EQ(FolderEntries(Outside("")).size(), 2u) << "nothing exported";

  // A library file lying unlisted in the data folder is listed as it is.
  WriteFile(Outside("unlisted.xxk"), "other");
  ScriptedPrompts prompts;
  // Importing a name whose library file already lies unlisted in the data folder adds the entry
  // without copying. The data-folder file is kept, not replaced by the outside "other".
  EXPECT_TRUE(catalogue->Import(Outside("unlisted.xxk")));
  EXPECT_EQ(Names(), (NameList{"unlisted", "甲", "a/b"}));
  EXPECT_NE(ReadFile(folders.LibraryFile("unlisted")), "other");
}

TEST_F(CatalogueTest, ADeletedLibraryComesBackFromTheBinWithItsEntryDateAndFiles) {
  for (const char* name : {"A", "B", "C"}) MakeLibrary(name);
  // Dated 45000.25, away from the default, so the restore is seen to bring back this exact date.
  ListInMemory({"A", "B", "C"}, 45000.25);
  const std::string file = ReadFile(folders.LibraryFile("B"));
  {
    ScriptedPrompts prompts;
    ASSERT_TRUE(catalogue->Delete(1));
  }
  EXPECT_EQ(Names(), (NameList{"A", "C"}));
  EXPECT_FALSE(fs::exists(folders.LibraryFile("B")));
  EXPECT_FALSE(fs::exists(folders.LibraryFolder("B")));
  const std::vector<LibraryBinItem> items = ListLibraryBin(folders);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "B");

  ScriptedPrompts prompts;
  // RestoreFromBin returns the index where the entry now stands.
  ASSERT_EQ(catalogue->RestoreFromBin(items[0].id), 0) << "listed again at the top";
  EXPECT_EQ(Names(), (NameList{"B", "A", "C"}));
  EXPECT_DOUBLE_EQ(catalogue->Entry(0)->CreDate, 45000.25);
  EXPECT_EQ(ReadFile(folders.LibraryFile("B")), file);
  EXPECT_EQ(ReadFile(folders.LibraryFolder("B") + "doc_1.doc"), "doc");
  EXPECT_TRUE(ListLibraryBin(folders).empty());
}

TEST_F(CatalogueTest, ARestoreOfALibraryStillListedKeepsItsPlaceAndTakesItsDate) {
  MakeLibrary("B");
  ListInMemory({"B"}, 45000.25);
  {
    ScriptedPrompts prompts;
    ASSERT_TRUE(catalogue->Delete(0));
  }
  // The list made anew stands for a catalogue file of its own.
  fs::remove(folders.CatalogueFile());
  // "B" is already listed at index 1 with date 45000.75. Restoring it keeps that index but takes
  // the bin's date 45000.25, while "A" keeps 45000.75.
  ListInMemory({"A", "B", "C"}, 45000.75);
  ScriptedPrompts prompts;
  ASSERT_EQ(catalogue->RestoreFromBin(ListLibraryBin(folders).at(0).id), 1);
  EXPECT_EQ(Names(), (NameList{"A", "B", "C"}));
  EXPECT_DOUBLE_EQ(catalogue->Entry(1)->CreDate, 45000.25);
  EXPECT_DOUBLE_EQ(catalogue->Entry(0)->CreDate, 45000.75);
}

TEST_F(CatalogueTest, EveryChangeOfTheListIsWrittenAtOnceUnlessReadOnly) {
  for (const char* name : {"A", "B"}) MakeLibrary(name);
  ListInMemory({"A", "B"});
  fs::create_directories(Outside(""));
  // A real library file, so the import step has something valid to read.
  fs::copy_file(folders.LibraryFile("B"), Outside("X.xxk"));
  ScriptedPrompts prompts;
  const struct Step {
    const char* what;
    std::function<bool(Catalogue&)> change;
    NameList names;
  } steps[] = {
      {"create", [](Catalogue& c) { return c.Create("N") == Catalogue::Creation::Made; }, {"N", "A", "B"}},
      {"rename", [](Catalogue& c) { return c.Rename(0, "M"); }, {"M", "A", "B"}},
      {"down", [](Catalogue& c) { return c.MoveDown(0); }, {"A", "M", "B"}},
      {"up", [](Catalogue& c) { return c.MoveUp(2); }, {"A", "B", "M"}},
      {"delete", [](Catalogue& c) { return c.Delete(0); }, {"B", "M"}},
      {"restore",
       [this](Catalogue& c) { return c.RestoreFromBin(ListLibraryBin(folders).at(0).id) == 0; },
       {"A", "B", "M"}},
      {"import", [this](Catalogue& c) { return c.Import(Outside("X.xxk")); }, {"X", "A", "B", "M"}},
  };
  // Each step acts on what the one before it left. For example, after "down" the list is A, M, B,
  // and MoveUp(2) lifts B to give A, B, M. "delete" then drops A, and "restore" puts it back at
  // the top.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.change(*catalogue));
    EXPECT_EQ(Names(), step.names);
    EXPECT_EQ(NamesInFile(), step.names) << "written before anything else happens";
  }
  // Read-only still changes the list in memory; only the write to the catalogue file is skipped.
  catalogue->SetReadOnly(true);
  ASSERT_TRUE(catalogue->MoveDown(0));
  EXPECT_EQ(NamesInFile(), (NameList{"X", "A", "B", "M"})) << "another program writes the catalogue";
}

TEST_F(CatalogueTest, DeletingANameThatCannotBeAFileDropsOnlyItsEntry) {
  MakeLibrary("A");
  // "." cannot be a file, so the delete has no library to move to the bin.
  ListInMemory({".", "A"});
  ScriptedPrompts prompts;
  ASSERT_TRUE(catalogue->Delete(0));
  EXPECT_EQ(Names(), NameList{"A"});
  EXPECT_TRUE(ListLibraryBin(folders).empty());
  // Deleting the entry must not touch other libraries' files.
  EXPECT_EQ(ReadFile(folders.LibraryFolder("A") + "doc_1.doc"), "doc");
}

}  // namespace
