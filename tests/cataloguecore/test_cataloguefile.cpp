// The catalogue file: a damaged one is kept aside at load, and one another program
// wrote since it was read is never written over unasked, nor any library lost from
// the list whatever the answer.
#include <filesystem>
#include <regex>

#include "cataloguefixture.h"
#include "scriptedprompts.h"

namespace fs = std::filesystem;

namespace {

const char* const kChangedOutside = "信息库列表文件在本程序读取之后已被其他程序修改";

// The files of the data folder kept aside under that mark ("damaged", "other").
std::vector<std::string> KeptAside(const AppFolder& folders, const std::string& mark) {
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(folders.DataDir()))
    if (entry.path().filename().string().rfind(std::string(kCatalogueFile) + "." + mark + "-", 0) == 0)
      kept.push_back(entry.path().string());
  return kept;
}

TEST_F(CatalogueTest, ADamagedFileIsKeptAsideDatedAndTheListMadeFromTheLibraryFiles) {
  for (const char* name : {"乙", "甲"}) MakeLibrary(name);
  WriteFile(folders.CatalogueFile(), std::string(300, 'Z'));
  ScriptedPrompts prompts;
  prompts.ExpectMessage("信息库列表文件无法读取：");
  catalogue = Catalogue::Load(folders);
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  const std::vector<std::string> kept = KeptAside(folders, "damaged");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(std::regex_match(kept[0], std::regex(".*/XxkList\\.mrv\\.damaged-[0-9]{8}-[0-9]{6}"))) << kept[0];
  EXPECT_NE(prompts.last().text.find("原文件已保存为：" + kept[0]), std::string::npos) << prompts.last().text;
  EXPECT_EQ(ReadFile(kept[0]), std::string(300, 'Z'));
  EXPECT_EQ(Names(), (NameList{"乙", "甲"}));
  // The rebuilt list is written where the damaged file was without a question.
  ASSERT_TRUE(catalogue->Save());
  EXPECT_EQ(NamesInFile(), (NameList{"乙", "甲"}));
}

TEST_F(CatalogueTest, ASaveOverAFileChangedOutsideAsksAndEveryAnswerKeepsTheLibraries) {
  struct Case {
    const char* answer;
    NameList written;
  } cases[] = {
      {"覆盖", {"丙", "甲"}},
      {"合并", {"丙", "乙", "甲"}},
      {"重新载入", {"乙", "甲"}},
  };
  for (const char* name : {"甲", "乙", "丙"}) MakeLibrary(name);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    WriteCatalogueFile({"甲"});
    catalogue = Catalogue::Load(folders);
    // This program makes library 丙 while another adds 乙 to the catalogue file.
    catalogue->Add("丙");
    WriteCatalogueFile({"乙", "甲"});
    ScriptedPrompts prompts;
    prompts.ExpectChoice(kChangedOutside, c.answer);
    ASSERT_TRUE(catalogue->Save());
    EXPECT_EQ(prompts.last().choices, (NameList{"覆盖", "合并", "重新载入"}));
    EXPECT_EQ(prompts.last().icon, MsgIcon::Warning);
    EXPECT_EQ(NamesInFile(), c.written);
    EXPECT_EQ(Names(), c.written);
    // The file is the catalogue's own again: the next save asks nothing.
    ASSERT_TRUE(catalogue->Save());
  }
}

TEST_F(CatalogueTest, AnUnreadableFileWrittenOutsideIsKeptAsideAndThisListWritten) {
  MakeLibrary("甲");
  WriteCatalogueFile({"甲"});
  catalogue = Catalogue::Load(folders);
  WriteFile(folders.CatalogueFile(), "garbage");
  ScriptedPrompts prompts;
  prompts.ExpectChoice(kChangedOutside, "合并").ExpectMessage("其他程序写入的信息库列表文件无法读取：");
  ASSERT_TRUE(catalogue->Save());
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  const std::vector<std::string> kept = KeptAside(folders, "other");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(prompts.last().text.find("该文件已保存为：" + kept[0]), std::string::npos) << prompts.last().text;
  EXPECT_EQ(ReadFile(kept[0]), "garbage");
  EXPECT_EQ(NamesInFile(), NameList{"甲"});
}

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
