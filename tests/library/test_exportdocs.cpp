// Documents copied out of the library under their own names.
#include <algorithm>
#include <functional>

#include "library/docfiles.h"
#include "library/exportdocs.h"
#include "libraryfixture.h"
#include "platform/fsops.h"
#include "scriptedprompts.h"

namespace {

// Each test starts from the sample tree, and Target places a file under the export folder out/.
class ExportTest : public LibraryTest {
 protected:
  void SetUp() override { MakeSample(); }
  std::string Target(const std::string& name) { return tmp.Root() + "out/" + name; }
};

TEST_F(ExportTest, EveryDocumentGoesUnderItsNameAndAnExistingFileIsAskedFor) {
  const std::vector<const TCodeOb*> all = DocumentsBelow(&Top());
  ASSERT_EQ(all.size(), 3u);
  // An export name is the record's name plus its file's extension.
  EXPECT_EQ(ExportName(*all[1]), "季度.xls");
  WriteFile(Target("合同.doc"), "kept");
  WriteFile(Target("说明.doc"), "old");
  ScriptedPrompts prompts;
  // An existing target is asked about, and the default answer is No. No keeps the old file and Yes
  // overwrites it.
  prompts.ExpectMessage("合同.doc\n\n已经存在！", MsgAnswer::No).ExpectMessage("说明.doc", MsgAnswer::Yes);
  ExportDocuments(lib, all, tmp.Root() + "out");
  EXPECT_EQ(prompts.asked()[0].defaultAnswer, MsgAnswer::No);
  EXPECT_EQ(ReadFile(Target("合同.doc")), "kept");
  EXPECT_EQ(ReadFile(Target("季度.xls")), "季度 content");
  EXPECT_EQ(ReadFile(Target("说明.doc")), "说明 content");
}

TEST_F(ExportTest, AMissingFileIsListedAtTheEndAndTheRestExported) {
  std::filesystem::remove(DocPath("季度", 6, DtXls));
  // The folder is made here because no WriteFile call in this test creates it.
  std::filesystem::create_directories(tmp.Root() + "out");
  ScriptedPrompts prompts;
  // The missing file does not stop the rest. It is reported once, after all exports, as its path
  // and the system's reason.
  prompts.ExpectMessage("以下文档未能导出：\n" + DocPath("季度", 6, DtXls) + ": No such file or directory");
  ExportDocuments(lib, DocumentsBelow(&Top()), tmp.Root() + "out");
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  EXPECT_TRUE(std::filesystem::exists(Target("合同.doc")));
  EXPECT_EQ(ReadFile(Target("说明.doc")), "说明 content") << "the rest after the failure";
  std::string why;
  // The single-document form returns false and puts the failing path in why.
  EXPECT_FALSE(ExportDocument(lib, Rec("财务", "季度"), Target("x.xls"), &why));
  EXPECT_NE(why.find(DocPath("季度", 6, DtXls)), std::string::npos) << why;
  EXPECT_TRUE(ExportDocument(lib, Rec("说明"), Target("x.doc"), &why));
  // why is cleared on success, even though it still held the earlier failure.
  EXPECT_EQ(why, "");
}

// Targets that fail even for root: a folder where the file goes, a target below a
// file, a name too long for the system. Each is listed with its path and reason.
TEST_F(ExportTest, EveryFailureIsListedWithItsPathAndReasonInOneMessage) {
  // Each case builds its own export folder, which cannot be written, and names the reason that
  // creating each target must report.
  struct Case {
    const char* what;
    std::function<std::string()> folder;  // makes the export folder; its path
    std::string reason;
  } cases[] = {
      {"a folder below a file",
       [this] {
         // A plain file here makes the folder below it impossible to create.
         WriteFile(tmp.Root() + "file", "a file");
         return tmp.Root() + "file/out";
       },
       "Not a directory"},
      {"a name too long", [this] { return tmp.Root() + std::string(kMaxFileNameBytes + 1, 'x'); },
       "File name too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = c.folder();
    ScriptedPrompts prompts;
    prompts.ExpectMessage("以下文档未能导出：");
    ExportDocuments(lib, DocumentsBelow(&Top()), folder);
    const std::string told = prompts.last().text;
    // Every document of the tree must appear as its joined target path, ": " and the reason.
    for (const char* name : {"合同.doc", "季度.xls", "说明.doc"})
      EXPECT_NE(told.find(JoinPath(folder, name) + ": " + c.reason), std::string::npos) << told;
  }
  // A folder where a document's file goes.
  std::filesystem::create_directories(Target("说明.doc"));
  ScriptedPrompts prompts;
  // A directory sitting at 说明.doc's target makes only that document fail.
  prompts.ExpectMessage(Target("说明.doc") + ": ");
  ExportDocuments(lib, DocumentsBelow(&Top()), tmp.Root() + "out");
  EXPECT_EQ(ReadFile(Target("合同.doc")), "合同 content");
  EXPECT_EQ(prompts.last().text.find("合同"), std::string::npos) << "only what failed is listed";
}

// A long list is cut short with how many more failed.
TEST_F(ExportTest, AMessageListsTwentyFailuresAndCountsTheRest) {
  std::vector<const TCodeOb*> many;
  // 23 exports of one record into a folder path that is a plain file all fail.
  for (int i = 0; i < 23; ++i) many.push_back(&Rec("说明"));
  WriteFile(tmp.Root() + "file", "a file");
  ScriptedPrompts prompts;
  prompts.ExpectMessage("……另有 3 个文档未能导出");
  ExportDocuments(lib, many, tmp.Root() + "file");
  const std::string told = prompts.last().text;
  // Twenty failures are listed, the other 3 are counted, and the message holds 21 line breaks.
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 21);
}

}  // namespace
