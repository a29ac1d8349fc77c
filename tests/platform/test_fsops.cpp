// File and folder helpers on real temporary trees: nested, hidden, read-only
// content, links that point out of the tree, and the atomic write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/fsops.h"

namespace fs = std::filesystem;

namespace {

class FsOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("fsops_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(root_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  std::string Path(const std::string& rel) const { return (root_ / rel).string(); }
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel, std::ios::binary) << text;
  }
  std::string Read(const std::string& rel) {
    std::string s;
    ReadWholeFile(Path(rel), s);
    return s;
  }
  fs::path root_;
};

TEST_F(FsOpsTest, DeleteFolderTreeRemovesNestedHiddenAndReadOnlyContent) {
  Write("lib/a.doc", "a");
  Write("lib/.hidden/b.xls", "b");
  Write("lib/sub/deeper/c.doc", "c");
  fs::permissions(Path("lib/sub/deeper/c.doc"), fs::perms::owner_read);
  fs::permissions(Path("lib/sub/deeper"), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_TRUE(DeleteFolderTree(Path("lib")));
  EXPECT_FALSE(fs::exists(Path("lib")));
}

TEST_F(FsOpsTest, DeleteFolderTreeOnMissingOrEmptyPath) {
  EXPECT_FALSE(DeleteFolderTree(Path("missing")));
  EXPECT_FALSE(DeleteFolderTree(""));
  fs::create_directories(Path("empty"));
  EXPECT_TRUE(DeleteFolderTree(Path("empty")));
}

TEST_F(FsOpsTest, DeleteFolderTreeNeverFollowsALinkOutOfTheTree) {
  Write("outside/keep.doc", "keep");
  Write("lib/a.doc", "a");
  fs::create_directory_symlink(root_ / "outside", root_ / "lib" / "link");
  EXPECT_FALSE(DeleteFolderTree(Path("lib/link/")));  // a link is not a folder of ours
  EXPECT_TRUE(DeleteFolderTree(Path("lib")));
  EXPECT_EQ(Read("outside/keep.doc"), "keep");
}

TEST_F(FsOpsTest, CopyFolderTreeReplacesSameNamesAndKeepsOthers) {
  Write("src/a.doc", "new a");
  Write("src/sub/b.xls", "b");
  Write("dst/a.doc", "old a");
  Write("dst/other.doc", "other");
  EXPECT_TRUE(CopyFolderTree(Path("src"), Path("dst")));
  EXPECT_EQ(Read("dst/a.doc"), "new a");
  EXPECT_EQ(Read("dst/sub/b.xls"), "b");
  EXPECT_EQ(Read("dst/other.doc"), "other");
}

TEST_F(FsOpsTest, CopyFolderTreeFromMissingSourceCreatesNoTarget) {
  EXPECT_FALSE(CopyFolderTree(Path("missing"), Path("dst")));
  EXPECT_FALSE(fs::exists(Path("dst")));
}

TEST_F(FsOpsTest, CopyFolderTreeCopiesNoLinksAndWritesThroughNone) {
  Write("secret/s.txt", "secret");
  Write("src/a.doc", "a");
  fs::create_directory_symlink(root_ / "secret", root_ / "src" / "dirlink");
  fs::create_symlink(root_ / "secret" / "s.txt", root_ / "src" / "filelink");
  Write("victim.txt", "victim");
  fs::create_directories(Path("dst"));
  fs::create_symlink(root_ / "victim.txt", root_ / "dst" / "a.doc");
  EXPECT_TRUE(CopyFolderTree(Path("src"), Path("dst")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("dst/dirlink"))));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("dst/filelink"))));
  EXPECT_EQ(Read("victim.txt"), "victim");
  EXPECT_EQ(Read("dst/a.doc"), "a");
}

TEST_F(FsOpsTest, WriteFileAtomicReplacesOrLeavesOldFileWhole) {
  Write("dir/f.bin", "old");
  EXPECT_TRUE(WriteFileAtomic(Path("dir/f.bin"), "new"));
  EXPECT_EQ(Read("dir/f.bin"), "new");
  // A folder we cannot write to: the old file stays, no temporary file appears.
  fs::permissions(Path("dir"), fs::perms::owner_read | fs::perms::owner_exec);
  std::string why;
  if (::geteuid() != 0) {  // root writes anyway
    EXPECT_FALSE(WriteFileAtomic(Path("dir/f.bin"), "newer", &why));
    EXPECT_FALSE(why.empty());
  }
  fs::permissions(Path("dir"), fs::perms::owner_all);
  EXPECT_FALSE(WriteFileAtomic(Path("nodir/f.bin"), "x", &why));
  EXPECT_FALSE(why.empty());
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(Path("dir"))) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(FsOpsNames, JoinAndSafeNames) {
  EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
  struct Case {
    std::string name;
    bool safe;
  } cases[] = {{"合同", true}, {"a.b", true}, {" lead", true}, {"", false}, {".", false},
               {"..", false}, {"a/b", false}, {std::string(255, 'x'), true}, {std::string(256, 'x'), false}};
  for (const Case& c : cases) EXPECT_EQ(IsSafeFileName(c.name), c.safe) << c.name;
}

}  // namespace
