// The folder-tree helpers on nested, hidden, read-only and linked content, and the
// deep copy of the record behind a tree node.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/fsops.h"
#include "shell/nodecopy.h"
#include "shelltestsupport.h"
#include "workspace/treenodes.h"

namespace fs = std::filesystem;

namespace {

// Builds trees under Outside() for the copy and delete helpers, and unlocks the read-only folders
// they may leave so the base teardown can remove them.
class FolderTreeTest : public AppFolderTest {
 protected:
  // A tree with a nested, a hidden and a read-only part:
  //   a.doc, .hidden, sub/b.doc, sub/deep/c.xls, .secret/d.doc, ro/e.doc (file and folder read-only)
  std::string MakeTree(const std::string& name) {
    // The paths are nested and no folder is made beforehand, so every folder of the tree, the root
    // included, comes from these writes.
    const std::string root = Outside() + name;
    WriteFile(root + "/a.doc", "a");
    WriteFile(root + "/.hidden", "h");
    WriteFile(root + "/sub/b.doc", "b");
    WriteFile(root + "/sub/deep/c.xls", "c");
    WriteFile(root + "/.secret/d.doc", "d");
    WriteFile(root + "/ro/e.doc", "e");
    fs::permissions(root + "/ro/e.doc", fs::perms::owner_read);
    // Read and search rights are kept on ro, so its file can still be reached and read by a copy,
    // while nothing in the folder can be added or removed, which a delete has to overcome.
    fs::permissions(root + "/ro", fs::perms::owner_read | fs::perms::owner_exec);
    return root;
  }
  void TearDown() override {
    // Only the two locked folders the tests make are unlocked. The error_code overload keeps a
    // folder that was never made, as in cases that never call MakeTree, from throwing.
    for (const char* name : {"tree/ro", "copy/ro"}) {
      std::error_code ec;
      fs::permissions(Outside() + name, fs::perms::owner_all, ec);
    }
    AppFolderTest::TearDown();
  }
};

// A read-only file and a hidden folder three levels down must not stop the removal, and the root
// itself goes too.
TEST_F(FolderTreeTest, DeleteRemovesNestedAndHiddenContentAndReadOnlyFiles) {
  const std::string root = Outside() + "tree";
  WriteFile(root + "/a.doc", "a");
  WriteFile(root + "/sub/deep/.hidden/x.doc", "x");
  WriteFile(root + "/sub/locked.doc", "l");
  fs::permissions(root + "/sub/locked.doc", fs::perms::owner_read);
  EXPECT_TRUE(DeleteFolderTree(root));
  EXPECT_FALSE(fs::exists(root));
}

// An empty folder is removed with success, while a missing path and an empty string both fail. The
// last check shows the empty string is not taken as the folder around the test area.
TEST_F(FolderTreeTest, DeleteOfEmptyMissingOrEmptyPath) {
  const std::string empty = Outside() + "empty";
  fs::create_directories(empty);
  EXPECT_TRUE(DeleteFolderTree(empty));
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_FALSE(DeleteFolderTree(Outside() + "missing"));
  EXPECT_FALSE(DeleteFolderTree(""));
  EXPECT_TRUE(fs::exists(Outside()));
}

// Links inside the tree, one to a folder and one to a file, are removed as entries while their
// targets outside keep their content.
TEST_F(FolderTreeTest, DeleteNeverFollowsALinkOutOfTheTree) {
  const std::string root = Outside() + "tree";
  WriteFile(root + "/a.doc", "a");
  WriteFile(Outside() + "elsewhere/keep.doc", "keep");
  WriteFile(Outside() + "lone.doc", "lone");
  fs::create_directory_symlink(Outside() + "elsewhere", root + "/folderlink");
  fs::create_symlink(Outside() + "lone.doc", root + "/filelink.doc");
  fs::create_directory_symlink(Outside() + "elsewhere", Outside() + "rootlink");
  EXPECT_TRUE(DeleteFolderTree(root));
  EXPECT_FALSE(fs::exists(root));
  EXPECT_EQ(ReadFile(Outside() + "elsewhere/keep.doc"), "keep");
  EXPECT_EQ(ReadFile(Outside() + "lone.doc"), "lone");
  // A link standing for the folder itself is not a folder of the tree, also when
  // the path is written as a folder, with a trailing "/".
  EXPECT_FALSE(DeleteFolderTree(Outside() + "rootlink"));
  EXPECT_FALSE(DeleteFolderTree(Outside() + "rootlink/"));
  // The target of the rejected root link is still whole after both attempts.
  EXPECT_EQ(ReadFile(Outside() + "elsewhere/keep.doc"), "keep");
}

// The target's parent copy does not exist yet, so the copy has to make both levels, and hidden and
// read-only entries come along.
TEST_F(FolderTreeTest, CopyCopiesEverythingIntoANewTarget) {
  const std::string root = MakeTree("tree");
  const std::string target = Outside() + "copy/deeper";
  EXPECT_TRUE(CopyFolderTree(root, target));
  for (const auto& [file, content] : std::vector<std::pair<std::string, std::string>>{
           {"a.doc", "a"}, {".hidden", "h"}, {"sub/b.doc", "b"}, {"sub/deep/c.xls", "c"},
           {".secret/d.doc", "d"}, {"ro/e.doc", "e"}})
    EXPECT_EQ(ReadFile(target + "/" + file), content) << file;
  // The copied ro folder may carry the read-only rights, and it lies at copy/deeper/ro, a path
  // TearDown does not unlock, so it is opened here for the cleanup.
  fs::permissions(target + "/ro", fs::perms::owner_all);
}

// The copy merges into an existing target: same-named files take the source's content, files only
// in the target stay, and trailing slashes on both paths change nothing.
TEST_F(FolderTreeTest, CopyReplacesSameNamedFilesAndKeepsOthers) {
  const std::string root = Outside() + "tree";
  WriteFile(root + "/a.doc", "new");
  WriteFile(root + "/sub/b.doc", "newb");
  const std::string target = Outside() + "copy";
  WriteFile(target + "/a.doc", "old");
  WriteFile(target + "/other.doc", "other");
  WriteFile(target + "/sub/mine.doc", "mine");
  EXPECT_TRUE(CopyFolderTree(root + "/", target + "/"));
  EXPECT_EQ(ReadFile(target + "/a.doc"), "new");
  EXPECT_EQ(ReadFile(target + "/sub/b.doc"), "newb");
  EXPECT_EQ(ReadFile(target + "/other.doc"), "other");
  EXPECT_EQ(ReadFile(target + "/sub/mine.doc"), "mine");
}

// A failed copy of a missing source leaves no target folder behind; an empty source path fails the
// same way.
TEST_F(FolderTreeTest, CopyOfAMissingSourceCreatesNoTarget) {
  EXPECT_FALSE(CopyFolderTree(Outside() + "missing", Outside() + "copy"));
  EXPECT_FALSE(fs::exists(Outside() + "copy"));
  EXPECT_FALSE(CopyFolderTree("", Outside() + "copy"));
}

// Neither source link is carried over, so the secret file never shows up in the target.
TEST_F(FolderTreeTest, CopyNeverFollowsALinkOutOfEitherTree) {
  const std::string root = Outside() + "tree";
  WriteFile(root + "/a.doc", "a");
  WriteFile(Outside() + "secret/s.doc", "secret");
  fs::create_directory_symlink(Outside() + "secret", root + "/folderlink");
  fs::create_symlink(Outside() + "secret/s.doc", root + "/filelink.doc");
  // In the target, a link where a copied file goes must not be written through.
  const std::string target = Outside() + "copy";
  WriteFile(Outside() + "victim.doc", "victim");
  fs::create_directories(target);
  fs::create_symlink(Outside() + "victim.doc", target + "/a.doc");
  // The link at copy/a.doc is replaced rather than followed: victim.doc keeps its text and a.doc
  // ends up holding the source's.
  EXPECT_TRUE(CopyFolderTree(root, target));
  EXPECT_FALSE(fs::exists(target + "/folderlink/s.doc"));
  EXPECT_FALSE(fs::exists(target + "/filelink.doc"));
  EXPECT_EQ(ReadFile(Outside() + "victim.doc"), "victim");
  EXPECT_EQ(ReadFile(target + "/a.doc"), "a");
}

// The copy must be a new record with the same fields and its own child list holding an equal
// child, not a shared pointer to the original's.
TEST(CopyNodeOb, DeepCopiesTheRecordBehindTheNode) {
  RegisterRecordClasses();
  TCodeOb folder;
  folder.Mc = "文件夹";
  folder.NodeID = 7;
  folder.Text = "t";
  folder.IsExpand = true;
  folder.ChildList = std::make_unique<TCodeList>();
  auto child = std::make_unique<TCodeOb>();
  child->Mc = "合同";
  child->ID = 12;
  child->NodeStyle = DtDoc;
  folder.ChildList->AddOb(std::move(child));

  // nodes is declared after folder, so it is destroyed first while the node still refers to
  // folder.
  TMyTreeNodes nodes;
  TMyTreeNode* node = nodes.AddChild(nullptr, "文件夹");
  node->SetCodeOb(&folder);
  TVrObPtr copy = CopyNodeOb(node);
  auto* record = dynamic_cast<TCodeOb*>(copy.get());
  ASSERT_NE(record, nullptr);
  EXPECT_NE(record, &folder);
  EXPECT_EQ(record->Mc, "文件夹");
  EXPECT_EQ(record->NodeID, 7);
  EXPECT_EQ(record->Text, "t");
  EXPECT_TRUE(record->IsExpand);
  ASSERT_NE(record->ChildList, nullptr);
  EXPECT_NE(record->ChildList.get(), folder.ChildList.get());
  ASSERT_EQ(record->ChildList->Count(), 1);
  auto* copiedChild = dynamic_cast<TCodeOb*>(record->ChildList->ObAt(0));
  EXPECT_EQ(copiedChild->Mc, "合同");
  EXPECT_EQ(copiedChild->ID, 12);

  // A node with no record set, and no node at all, both yield an empty pointer.
  TMyTreeNode* bare = nodes.AddChild(nullptr, "无");
  EXPECT_EQ(CopyNodeOb(bare), nullptr);
  EXPECT_EQ(CopyNodeOb(nullptr), nullptr);
}

}  // namespace
