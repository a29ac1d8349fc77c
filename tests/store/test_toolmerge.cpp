// varnel-tool merge from the outside: a conflict copy made by another machine's
// Varnel merged into the library with the base its history gives (or none), the
// library saved sound and the copy kept as a version; what it refuses and why.
#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "library/givenpassword.h"
#include "library/library.h"
#include "library/nodeops.h"
#include "platform/folderlock.h"
#include "platform/fsops.h"
#include "platform/sha256.h"
#include "sampletree.h"
#include "toolfixture.h"

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;

// The library 甲 (财务(合同:1) 说明:2, counter 3) below the application folder app/,
// changed on two machines: here a folder 人事 was added, on the other 说明 renamed
// 备忘, each saved by Varnel's core. (ToolCheckTest::Library() names its file, so the
// class is ::Library here.)
class ToolMergeTest : public ToolCheckTest {
 protected:
  void SetUp() override {
    RegisterRecordClasses();
    dataFolder = "app/信息库文件/";
    ToolCheckTest::SetUp();
  }
  std::string Doc(const std::string& name) const { return dir.Path(dataFolder + "甲/" + name); }
  std::string Copy() const { return dir.Path(dataFolder + "甲.sync-conflict-20261216-103000-ABCDEF1.xxk"); }

  // The other machine works on a copy of the application folder. Its library file
  // comes across as the conflict copy, its renamed document in place of ours (the
  // synchroniser carries the rename), and its notes of the saves when withNotes.
  void TwoMachines(bool withNotes) {
    fs::copy(dir.Path("app"), dir.Path("other"), fs::copy_options::recursive);
    const std::string other = dir.Path("other/信息库文件/");
    SaveChanged(other, [](::Library& lib) { RenameNode(lib, *FirstNamed(lib, "说明"), "备忘"); });
    fs::copy_file(other + "甲.xxk", Copy());
    fs::rename(other + "甲/备忘_2.xls", Doc("备忘_2.xls"));
    fs::remove(Doc("说明_2.xls"));
    SaveChanged(dir.Path(dataFolder), [](::Library& lib) { AddFolder(lib, nullptr, "人事"); });
    if (withNotes)
      for (const auto& notes : fs::directory_iterator(other + "甲/.版本/saves"))
        fs::copy_file(notes.path(), Doc(".版本/saves/other-" + notes.path().filename().string()));
  }

  void SaveChanged(const std::string& dataDir, void (*change)(::Library&)) {
    GivenPassword answer(passwordText);
    const ThreadStoreUi ui(&answer);
    std::unique_ptr<::Library> lib = ::Library::Load("甲", dataDir, false);
    ASSERT_TRUE(lib);
    change(*lib);
    ASSERT_TRUE(lib->Save(false));
  }
  static TCodeOb* FirstNamed(::Library& lib, const std::string& name) {
    for (const TVrObPtr& ob : lib.Records().Items())
      if (ob->Mc == name) return dynamic_cast<TCodeOb*>(ob.get());
    return nullptr;
  }

  std::string Tree() {
    GivenPassword answer(passwordText);
    const ThreadStoreUi ui(&answer);
    std::unique_ptr<::Library> lib = ::Library::Load("甲", dir.Path(dataFolder), false);
    return lib ? TreeOf(lib->Records()) : "<none>";
  }

  std::optional<std::string> passwordText;
};

struct ToolMergeCase {
  bool withNotes;
  Json printed;
  const char* merged;
};

class ToolMergeCaseTest : public ToolMergeTest, public ::testing::WithParamInterface<ToolMergeCase> {};

TEST_P(ToolMergeCaseTest, MergesSavesSoundAndKeepsTheCopyAsAVersion) {
  const ToolMergeCase& c = GetParam();
  TwoMachines(c.withNotes);
  const std::string copy = ReadFile(Copy());
  const ToolResult r = Run("merge " + Library() + " " + Copy());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out), c.printed);
  EXPECT_EQ(Tree(), c.merged);
  const ToolResult check = Run("check " + Library());
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_FALSE(FileExists(Copy()));
  const ToolResult versions = Run("versions " + Library() + " 0");
  ASSERT_EQ(versions.exitCode, 0) << versions.err;
  // The newest is the library file the merge's save replaced; the copy before it.
  std::vector<Json> lines;
  std::istringstream in(versions.out);
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1]["sha256"], Sha256Hex(copy));
  EXPECT_EQ(lines[1]["label"], "冲突副本 ABCDEF1");
}

INSTANTIATE_TEST_SUITE_P(
    Bases, ToolMergeCaseTest,
    ::testing::Values(
        ToolMergeCase{
            true,
            {{"base", "history"}, {"added", 0}, {"changed", 1}, {"deleted", 0}, {"kept_both", 0}, {"renumbered", 0}},
            "财务(合同:1) 备忘:2 人事()"},
        // Without the other machine's notes nothing links the copy to a save here:
        // 说明 and 备忘 are one document named two ways, and both stay.
        ToolMergeCase{
            false,
            {{"base", "none"}, {"added", 0}, {"changed", 0}, {"deleted", 0}, {"kept_both", 1}, {"renumbered", 0}},
            "财务(合同:1) 说明:2 备忘 (冲突副本 ABCDEF1):3 人事()"}),
    [](const auto& info) { return info.param.withNotes ? std::string("FromHistory") : std::string("WithoutBase"); });

TEST_F(ToolMergeTest, WhatCannotBeReadIsRefusedAndNothingChanges) {
  TwoMachines(true);
  const std::string library = ReadFile(Library());
  File(dataFolder + "乱码.xxk", "not a library");
  for (const std::string& args : {"merge " + Library() + " " + dir.Path(dataFolder + "乱码.xxk"),
                                  "merge " + Library() + " " + dir.Path("missing.xxk"),
                                  "merge " + dir.Path(dataFolder + "无.xxk") + " " + Copy(), "merge " + Library()}) {
    SCOPED_TRACE(args);
    ExpectRefused(Run(args), 1);
  }
  EXPECT_EQ(ReadFile(Library()), library);
  EXPECT_TRUE(FileExists(Copy()));
}

TEST_F(ToolMergeTest, AFolderHeldByVarnelIsMergedOnlyByForce) {
  TwoMachines(true);
  ASSERT_EQ(TakeFolderLock(dir.Path("app")).outcome, LockOutcome::Taken);  // this test stands for the Varnel
  const std::string library = ReadFile(Library());
  const ToolResult refused = Run("merge " + Library() + " " + Copy());
  EXPECT_EQ(refused.exitCode, 4);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(ReadFile(Library()), library);
  const ToolResult forced = Run("merge --force " + Library() + " " + Copy());
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(Tree(), "财务(合同:1) 备忘:2 人事()");
  ReleaseFolderLock(dir.Path("app"));
}

class ToolMergePasswordTest : public ToolMergeTest {
 protected:
  void SetUp() override {
    password = R"("钥匙")";
    passwordText = "钥匙";
    ToolMergeTest::SetUp();
  }
};

TEST_F(ToolMergePasswordTest, TheCopyOpensWithTheLibrarysPassword) {
  TwoMachines(true);
  ExpectRefused(Run("merge " + Library() + " " + Copy()), 2);
  const ToolResult r = Run("merge " + Library() + " " + Copy(), "钥匙\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Tree(), "财务(合同:1) 备忘:2 人事()");
}

}  // namespace
