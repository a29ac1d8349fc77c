// The open library as one object: its own name and places, loading and saving,
// and whether it differs from its file.
#include "library/library.h"
#include "library/nodeops.h"
#include "libraryfixture.h"
#include "store/storefile.h"

namespace {

// The fixture's library is named 甲; its folder and its file both sit in the data directory, the
// folder with a trailing slash and the file with the .xxk extension.
TEST_F(LibraryTest, NameFolderAndFileAreItsOwn) {
  EXPECT_EQ(lib.Name(), "甲");
  EXPECT_EQ(lib.Folder(), folders.DataDir() + "甲/");
  EXPECT_EQ(lib.File(), folders.DataDir() + "甲.xxk");
}

TEST_F(LibraryTest, SavedAndLoadedBackUnderItsOwnName) {
  MakeSample();
  // Building the sample leaves nothing marked. Adding one top-level folder marks the library, and
  // only a successful save clears the mark.
  EXPECT_FALSE(lib.Modified());
  ASSERT_NE(::AddFolder(lib, nullptr, "新"), nullptr);
  EXPECT_TRUE(lib.Modified());
  ASSERT_TRUE(lib.Save(false));
  EXPECT_FALSE(lib.Modified());
  // Loading again reads the file saved under the same name in the same data directory. That gives
  // 4 top-level records: the sample's 财务, 人事 and 说明, plus 新. The counter is still 8 because adding
  // a folder takes no id.
  const std::unique_ptr<Library> again = Library::Load("甲", folders.DataDir(), false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Records().Count(), 4);
  EXPECT_EQ(again->Counter(), 8);
  EXPECT_FALSE(again->Modified());
}

TEST_F(LibraryTest, AFailedSaveKeepsTheChangeMarked) {
  lib.MarkModified();
  // A plain file put where the data folder should be leaves the save nothing to write into. The
  // failure must keep the change marked and leave a reason in LastSaveError.
  std::filesystem::remove_all(folders.DataDir());
  WriteFile(folders.dir + kDataFolder, "a file where the data folder should be");
  EXPECT_FALSE(lib.Save(false));
  EXPECT_TRUE(lib.Modified());
  EXPECT_FALSE(LastSaveError().empty());
}

TEST_F(LibraryTest, ALibraryFileThatIsALinkIsSavedThroughTheLink) {
  MakeSample();
  ASSERT_TRUE(lib.Save(false));
  const std::string elsewhere = tmp.Root() + "elsewhere/甲.xxk";
  std::filesystem::create_directories(tmp.Root() + "elsewhere");
  // The real file is moved elsewhere and a link is left in its place. After the save the path must
  // still be a link, the target must hold the new tree, and the library's own save must not count
  // as a change on disk.
  std::filesystem::rename(lib.File(), elsewhere);
  std::filesystem::create_symlink(elsewhere, lib.File());
  std::unique_ptr<Library> linked = Library::Load("甲", folders.DataDir(), false);
  ASSERT_NE(linked, nullptr);
  EXPECT_FALSE(linked->ReadOnly());
  ASSERT_NE(::AddFolder(*linked, nullptr, "新"), nullptr);
  ASSERT_TRUE(linked->Save(false)) << LastSaveError();
  EXPECT_TRUE(std::filesystem::is_symlink(lib.File()));
  EXPECT_FALSE(linked->ChangedOnDisk());
  TCodeList saved;
  ASSERT_TRUE(LoadFile(saved, elsewhere, false));
  EXPECT_EQ(TreeOf(saved), TreeOf(linked->Records()));
  EXPECT_EQ(saved.Count(), 4);
}

TEST_F(LibraryTest, LoadOfADamagedFileThrowsAndOfAMissingOneGivesNone) {
  TCodeList list;
  list.AttOb = std::make_unique<TAttOb>();
  WriteWithUnknownClass(folders.LibraryFile("坏"), list);
  // A file holding an unknown class is damaged and makes Load throw StoreError. A name with no
  // file at all gives nullptr instead.
  EXPECT_THROW(Library::Load("坏", folders.DataDir(), false), StoreError);
  EXPECT_EQ(Library::Load("无", folders.DataDir(), false), nullptr);
}

TEST_F(LibraryTest, DocumentFilesFollowTheRecords) {
  MakeSample();
  // The file name is the record's name, an underscore, its id and its type's extension, inside the
  // library folder. For example, 季度 with id 6 as Excel gives 季度_6.xls. A folder has no document
  // file and gives "".
  EXPECT_EQ(lib.DocFile(Rec("财务", "季度")), lib.Folder() + "季度_6.xls");
  EXPECT_EQ(lib.DocFile(Rec("财务")), "");
  EXPECT_TRUE(lib.HasDocFile(Rec("说明")));
  std::filesystem::remove(lib.DocFile(Rec("说明")));
  EXPECT_FALSE(lib.HasDocFile(Rec("说明")));
}

}  // namespace
