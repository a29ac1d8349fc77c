// varnel-tool conflicts from the outside: the conflict copies of a data folder a
// line each, and the folders it cannot read.
#include "toolfixture.h"

namespace {

// The data folder first holds only originals, so the tool prints nothing. Then four copies are
// added in two naming styles: a sync-conflict tag before the extension, and a "(conflicted copy
// …)" suffix.
TEST_F(ToolTest, ConflictsListsEachCopyALineAndNothingWhenThereAreNone) {
  const std::string data = dir.Root() + "信息库文件/";
  const std::string tag = ".sync-conflict-20261216-103000-ABCDEF1";
  for (const char* file : {"XxkList.mrv", "甲.xxk", "甲/合同_5.doc"}) WriteFile(data + file, "x");
  // Each path is wrapped in single quotes because Run passes its arguments straight into a /bin/sh
  // command line.
  ToolResult r = Run("conflicts '" + data + "'");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");

  for (const std::string& file : {"XxkList" + tag + ".mrv", "甲" + tag + ".xxk", "甲/.版本/index" + tag + ".json",
                                  std::string("甲/合同_5 (conflicted copy 2026-12-16 103000).doc")})
    WriteFile(data + file, "x");
  r = Run("conflicts '" + data + "'");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // One JSON line per copy, in the order catalogue, library, history, document. "library" is empty
  // for XxkList.mrv and 甲 for the rest. "of" is the copy's path with its tag taken out.
  EXPECT_EQ(r.out, R"({"library":"","kind":"catalogue","copy":")" + data + "XxkList" + tag + R"(.mrv","of":")" + data +
                       "XxkList.mrv\"}\n" + R"({"library":"甲","kind":"library","copy":")" + data + "甲" + tag +
                       R"(.xxk","of":")" + data + "甲.xxk\"}\n" + R"({"library":"甲","kind":"history","copy":")" +
                       data + "甲/.版本/index" + tag + R"(.json","of":")" + data + "甲/.版本/index.json\"}\n" +
                       R"({"library":"甲","kind":"document","copy":")" + data +
                       R"(甲/合同_5 (conflicted copy 2026-12-16 103000).doc","of":")" + data + "甲/合同_5.doc\"}\n");
  // The data folder's name may be given without its last "/".
  EXPECT_EQ(Run("conflicts '" + data.substr(0, data.size() - 1) + "'").out, r.out);
  // Only read.
  EXPECT_EQ(ReadFile(data + "XxkList" + tag + ".mrv"), "x");
}

// The four cases are a missing path, a plain file, no argument and two arguments. Each must exit 1
// with empty standard output and a reason on standard error.
TEST_F(ToolTest, ConflictsRefusesWhatIsNoFolderItCanRead) {
  ExpectRefused(Run("conflicts '" + dir.Root() + "nowhere'"), 1);
  ExpectRefused(Run("conflicts '" + File("plain", "x") + "'"), 1);
  ExpectRefused(Run("conflicts"), 1);
  ExpectRefused(Run("conflicts a b"), 1);
}

}  // namespace
