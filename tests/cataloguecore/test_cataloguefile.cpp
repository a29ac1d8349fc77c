// The catalogue file: one another program wrote since it was read is never written
// over unasked, nor any library lost from the list whatever the answer.
#include "cataloguefixture.h"

namespace {

TEST_F(CatalogueTest, AMergeKeepsEveryLibraryOfBothSides) {
  // 乙 was moved to the bin here and 丙 renamed 戊; the other program deleted 甲,
  // added 己 and dropped 庚, whose library is still there.
  for (const char* name : {"丁", "戊", "庚", "己"}) MakeLibrary(name);
  const CatalogueBase base{{}, {"甲", "乙", "丙", "庚"}, ""};
  std::unique_ptr<TGcList> ours = ListOf({"丁", "甲", "戊", "庚"});
  std::unique_ptr<TGcList> theirs = ListOf({"己", "乙", "丙"}, "their password");
  MergeCatalogues(folders, base, *ours, *theirs);
  EXPECT_EQ(NamesOf(*ours), (NameList{"丁", "戊", "庚", "己"}));
  EXPECT_EQ(PasswordOf(*ours), "their password") << "unchanged here, changed there";
}

TEST_F(CatalogueTest, ALoginPasswordChangedHereSurvivesAMerge) {
  const CatalogueBase base{{}, {"甲"}, "old"};
  std::unique_ptr<TGcList> ours = ListOf({"甲"}, "mine");
  std::unique_ptr<TGcList> theirs = ListOf({}, "old");
  MergeCatalogues(folders, base, *ours, *theirs);
  EXPECT_EQ(PasswordOf(*ours), "mine");
}

}  // namespace
