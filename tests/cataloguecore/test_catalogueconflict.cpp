// A synchroniser's conflict copy of the catalogue file: joined by library name with
// no library lost, saved, and set aside so that it is not found again.
#include "cataloguecore/catalogueconflict.h"
#include "cataloguefixture.h"
#include "library/conflictcopies.h"
#include "platform/fsops.h"
#include "scriptedprompts.h"
#include "store/storefile.h"

namespace {

TEST_F(CatalogueTest, ACopyJoinsByNameAndWhatOneSideDeletedStaysDeleted) {
  // 甲, 乙, 丙 and 丁 have their files; 戊 and 己 were deleted into the bin on one
  // machine while the other's list still named them; 庚's file is missing on both.
  for (const char* name : {"甲", "乙", "丙", "丁"}) MakeLibrary(name);
  const struct {
    NameList ours, copy, joined;
  } cases[] = {
      {{"甲", "乙"}, {"丙", "甲"}, {"丙", "甲", "乙"}},
      {{"甲"}, {"丁", "丙", "甲"}, {"丁", "丙", "甲"}},
      {{"甲", "戊"}, {"甲"}, {"甲"}},
      {{"甲"}, {"己", "甲"}, {"甲"}},
      {{"庚", "甲"}, {"甲", "庚"}, {"庚", "甲"}},
      {{}, {"乙"}, {"乙"}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TGcList> ours = ListOf(c.ours, "", 45000.5), copy = ListOf(c.copy, "", 46000.5);
    JoinCatalogueCopy(folders, *ours, *copy);
    EXPECT_EQ(NamesOf(*ours), c.joined);
  }
  // An entry both list keeps its date here.
  std::unique_ptr<TGcList> ours = ListOf({"甲"}, "", 45000.5), copy = ListOf({"甲"}, "", 46000.5);
  JoinCatalogueCopy(folders, *ours, *copy);
  EXPECT_EQ(ours->GetObject(0)->CreDate, 45000.5);
}

TEST_F(CatalogueTest, ALoginPasswordSetOnEitherMachineStays) {
  const struct {
    const char *ours, *copy, *joined;
  } cases[] = {{"mine", "theirs", "mine"}, {"", "theirs", "theirs"}, {"mine", "", "mine"}, {"", "", ""}};
  for (const auto& c : cases) {
    std::unique_ptr<TGcList> ours = ListOf({}, c.ours), copy = ListOf({}, c.copy);
    JoinCatalogueCopy(folders, *ours, *copy);
    EXPECT_EQ(PasswordOf(*ours), c.joined) << c.ours << " / " << c.copy;
  }
}

// The catalogue file lists 甲; the other machine's list, kept as a conflict copy,
// lists 乙 and 甲.
class CatalogueCopyTest : public CatalogueTest {
 protected:
  void SetUp() override {
    for (const char* name : {"甲", "乙"}) MakeLibrary(name);
    WriteCatalogueFile({"甲"});
    catalogue = Catalogue::Load(folders);
    ASSERT_TRUE(SaveFile(*ListOf({"乙", "甲"}), copy, kProgressMax, false));
  }
  std::vector<ConflictCopy> Copies() const { return *FindConflictCopies(folders.DataDir()); }

  std::string copy = folders.DataDir() + "XxkList.sync-conflict-20261216-103000-ABCDEF1.mrv";
  ScriptedPrompts prompts;
};

TEST_F(CatalogueCopyTest, AJoinedCopyIsSavedAndSetAsideUnderAnotherName) {
  ASSERT_EQ(Copies().size(), 1u);
  const std::string bytes = ReadFile(copy);
  ASSERT_TRUE(catalogue->MergeConflictCopy(copy));
  EXPECT_EQ(Names(), (NameList{"乙", "甲"}));
  EXPECT_EQ(NamesInFile(), (NameList{"乙", "甲"}));
  EXPECT_FALSE(FileExists(copy));
  EXPECT_EQ(ReadFile(copy + ".merged"), bytes);
  EXPECT_TRUE(Copies().empty());

  // A later copy of the same name is set aside beside the first.
  ASSERT_TRUE(SaveFile(*ListOf({"甲"}), copy, kProgressMax, false));
  ASSERT_TRUE(catalogue->MergeConflictCopy(copy));
  EXPECT_EQ(NamesInFile(), (NameList{"乙", "甲"}));
  EXPECT_TRUE(FileExists(copy + ".merged-2"));
  EXPECT_EQ(ReadFile(copy + ".merged"), bytes);
}

TEST_F(CatalogueCopyTest, ACopyThatIsNotJoinedStaysWhereItIs) {
  catalogue->SetReadOnly(true);
  EXPECT_FALSE(catalogue->MergeConflictCopy(copy));
  catalogue->SetReadOnly(false);

  // 重新载入 takes the file's list, without what was joined.
  WriteCatalogueFile({"甲"});
  prompts.ExpectChoice("已被其他程序修改", "重新载入");
  EXPECT_FALSE(catalogue->MergeConflictCopy(copy));

  WriteFile(copy, "garbage");
  prompts.ExpectMessage("信息库列表的冲突副本无法读取");
  EXPECT_FALSE(catalogue->MergeConflictCopy(copy));
  EXPECT_EQ(ReadFile(copy), "garbage");
  EXPECT_EQ(NamesInFile(), NameList{"甲"});
  EXPECT_EQ(Copies().size(), 1u);
}

}  // namespace
