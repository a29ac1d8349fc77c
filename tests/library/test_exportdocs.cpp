// Documents copied out of the library under their own names.
#include "library/docfiles.h"
#include "library/exportdocs.h"
#include "libraryfixture.h"
#include "scriptedprompts.h"

namespace {

class ExportTest : public LibraryTest {
 protected:
  void SetUp() override { MakeSample(); }
  std::string Target(const std::string& name) { return tmp.Root() + "out/" + name; }
};

TEST_F(ExportTest, EveryDocumentGoesUnderItsNameAndAnExistingFileIsAskedFor) {
  const std::vector<const TCodeOb*> all = DocumentsBelow(&Top());
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(ExportName(*all[1]), "季度.xls");
  WriteFile(Target("合同.doc"), "kept");
  WriteFile(Target("说明.doc"), "old");
  ScriptedPrompts prompts;
  prompts.ExpectMessage("合同.doc\n\n已经存在！", MsgAnswer::No).ExpectMessage("说明.doc", MsgAnswer::Yes);
  ExportDocuments(lib, all, tmp.Root() + "out");
  EXPECT_EQ(prompts.asked()[0].defaultAnswer, MsgAnswer::No);
  EXPECT_EQ(ReadFile(Target("合同.doc")), "kept");
  EXPECT_EQ(ReadFile(Target("季度.xls")), "季度 content");
  EXPECT_EQ(ReadFile(Target("说明.doc")), "说明 content");
}

TEST_F(ExportTest, AMissingFileStopsTheExportWithAMessage) {
  std::filesystem::remove(DocPath("季度", 6, DtXls));
  std::filesystem::create_directories(tmp.Root() + "out");
  ScriptedPrompts prompts;
  prompts.ExpectMessage("导入文件失败，请重新导入！");
  ExportDocuments(lib, DocumentsBelow(&Top()), tmp.Root() + "out");
  EXPECT_TRUE(std::filesystem::exists(Target("合同.doc")));
  EXPECT_FALSE(std::filesystem::exists(Target("说明.doc"))) << "nothing after the failure";
  EXPECT_FALSE(ExportDocument(lib, Rec("财务", "季度"), Target("x.xls")));
  EXPECT_TRUE(ExportDocument(lib, Rec("说明"), Target("x.doc")));
}

}  // namespace
