// File and folder helpers on real temporary trees: nested, hidden, read-only
// content, links that point out of the tree, and the atomic write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/fsops.h"
#include "testfiles.h"

namespace fs = std::filesystem;

namespace {

// Every path is taken relative to a fresh temporary folder per test.
class FsOpsTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& rel) const { return dir_.Path(rel); }
  void Write(const std::string& rel, const std::string& text) { WriteFile(Path(rel), text); }
  // An unreadable file fails the test without stopping it and reads as empty.
  std::string Read(const std::string& rel) {
    std::string s;
    EXPECT_TRUE(ReadWholeFile(Path(rel), s)) << rel;
    return s;
  }
  TempDir dir_;
};

TEST_F(FsOpsTest, DeleteFolderTreeRemovesNestedHiddenAndReadOnlyContent) {
  Write("lib/a.doc", "a");
  Write("lib/.hidden/b.xls", "b");
  Write("lib/sub/deeper/c.doc", "c");
  // The folder becomes read and search only, so its entry cannot be unlinked until its write
  // permission is given back; the delete must still remove it.
  fs::permissions(Path("lib/sub/deeper/c.doc"), fs::perms::owner_read);
  fs::permissions(Path("lib/sub/deeper"), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_TRUE(DeleteFolderTree(Path("lib")));
  EXPECT_FALSE(fs::exists(Path("lib")));
}

TEST_F(FsOpsTest, DeleteFolderTreeOnMissingOrEmptyPath) {
  EXPECT_FALSE(DeleteFolderTree(Path("missing")));
  Write("keep.doc", "keep");
  // An empty path fails and removes nothing, as keep.doc shows.
  EXPECT_FALSE(DeleteFolderTree(""));
  EXPECT_EQ(Read("keep.doc"), "keep");
  fs::create_directories(Path("empty"));
  // An empty folder still counts as a folder: it is removed and the call answers true.
  EXPECT_TRUE(DeleteFolderTree(Path("empty")));
  EXPECT_FALSE(fs::exists(Path("empty")));
}

TEST_F(FsOpsTest, DeleteFolderTreeNeverFollowsALinkOutOfTheTree) {
  Write("outside/keep.doc", "keep");
  Write("lone.doc", "lone");
  Write("lib/a.doc", "a");
  // lib holds a link to a folder outside the tree and a link to a file outside it; rootlink sits
  // beside lib.
  fs::create_directory_symlink(dir_.dir() / "outside", dir_.dir() / "lib" / "link");
  fs::create_symlink(dir_.dir() / "lone.doc", dir_.dir() / "lib" / "filelink.doc");
  fs::create_directory_symlink(dir_.dir() / "outside", dir_.dir() / "rootlink");
  // A link standing for the folder itself is no folder of ours, written as a file
  // or as a folder (trailing "/").
  for (const char* link : {"lib/link/", "rootlink", "rootlink/"}) EXPECT_FALSE(DeleteFolderTree(Path(link))) << link;
  EXPECT_TRUE(DeleteFolderTree(Path("lib")));
  // symlink_status is used so that a dangling link left at lib would still count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("lib"))));
  // Deleting lib removes the links themselves and leaves the files they point to.
  EXPECT_EQ(Read("outside/keep.doc"), "keep");
  EXPECT_EQ(Read("lone.doc"), "lone");
}

TEST_F(FsOpsTest, CopyFolderTreeCopiesEverythingIntoANewNestedTarget) {
  const std::pair<std::string, std::string> files[] = {{"a.doc", "a"},         {".hidden", "h"},
                                                       {"sub/b.doc", "b"},     {"sub/deep/c.xls", "c"},
                                                       {".secret/d.doc", "d"}, {"ro/e.doc", "e"}};
  for (const auto& [file, text] : files) Write("src/" + file, text);
  // The source holds a read-only file in a folder without write permission, and both must still be
  // copied.
  fs::permissions(Path("src/ro/e.doc"), fs::perms::owner_read);
  fs::permissions(Path("src/ro"), fs::perms::owner_read | fs::perms::owner_exec);
  // Neither copy nor copy/deeper exists beforehand; both are made.
  EXPECT_TRUE(CopyFolderTree(Path("src"), Path("copy/deeper")));
  for (const auto& [file, text] : files) EXPECT_EQ(Read("copy/deeper/" + file), text) << file;
}

TEST_F(FsOpsTest, CopyFolderTreeReplacesSameNamesAndKeepsOthers) {
  for (const char* slash : {"", "/"}) {  // the folders written with and without a trailing "/"
    SCOPED_TRACE(std::string("trailing \"") + slash + "\"");
    // Each pass starts without dst, so the second pass does not see files left by the first.
    fs::remove_all(Path("dst"));
    Write("src/a.doc", "new a");
    Write("src/sub/b.xls", "b");
    Write("dst/a.doc", "old a");
    Write("dst/other.doc", "other");
    Write("dst/sub/mine.doc", "mine");
    // Names in src replace the same names in dst. Other files in dst stay, also inside subfolders
    // both trees share.
    EXPECT_TRUE(CopyFolderTree(Path("src") + slash, Path("dst") + slash));
    EXPECT_EQ(Read("dst/a.doc"), "new a");
    EXPECT_EQ(Read("dst/sub/b.xls"), "b");
    EXPECT_EQ(Read("dst/other.doc"), "other");
    EXPECT_EQ(Read("dst/sub/mine.doc"), "mine");
  }
}

TEST_F(FsOpsTest, CopyFolderTreeFromMissingSourceCreatesNoTarget) {
  // Both a missing folder and an empty path fail without making the target.
  for (const std::string& source : {Path("missing"), std::string()}) {
    EXPECT_FALSE(CopyFolderTree(source, Path("dst"))) << source;
    EXPECT_FALSE(fs::exists(Path("dst"))) << source;
  }
}

TEST_F(FsOpsTest, CopyFolderTreeCopiesNoLinksAndWritesThroughNone) {
  Write("secret/s.txt", "secret");
  Write("src/a.doc", "a");
  fs::create_directory_symlink(dir_.dir() / "secret", dir_.dir() / "src" / "dirlink");
  fs::create_symlink(dir_.dir() / "secret" / "s.txt", dir_.dir() / "src" / "filelink");
  Write("victim.txt", "victim");
  fs::create_directories(Path("dst"));
  // The target already holds a link named like a source file, pointing at victim.txt.
  fs::create_symlink(dir_.dir() / "victim.txt", dir_.dir() / "dst" / "a.doc");
  // Skipped links do not make the copy fail.
  EXPECT_TRUE(CopyFolderTree(Path("src"), Path("dst")));
  // No link is copied, not even as a dangling link.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("dst/dirlink"))));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("dst/filelink"))));
  EXPECT_EQ(Read("victim.txt"), "victim");
  // The link at dst/a.doc gives way to a plain copy, and victim.txt is never written through it.
  EXPECT_EQ(Read("dst/a.doc"), "a");
}

// A tree copy goes on past what it cannot copy and answers false, naming the first
// failure with its reason; a target that cannot be made stops it at once.
TEST_F(FsOpsTest, CopyFolderTreeCopiesWhatItCanAndNamesWhatItCannot) {
  Write("src/a.doc", "a");
  Write("src/b.doc", "b");
  Write("src/sub/c.doc", "c");
  // A folder sits where a.doc must go, and a file sits where the folder sub must go, so both
  // copies fail.
  fs::create_directories(Path("dst/a.doc"));  // a folder where a file goes
  Write("dst/sub", "a file where a folder goes");
  EXPECT_FALSE(CopyFolderTree(Path("src"), Path("dst")));
  // b.doc is copied although a.doc failed before or after it.
  EXPECT_EQ(Read("dst/b.doc"), "b");
  const std::string told = LastFileError();
  // Which failure comes first depends on the folder's listing order, so either form is accepted. A
  // file names source and target joined by an arrow; a folder names only itself.
  EXPECT_TRUE(told.find(Path("src/a.doc") + " → " + Path("dst/a.doc") + ": ") == 0 ||
              told.find(Path("dst/sub") + ": ") == 0)
      << told;

  Write("file", "a file");
  // A target that cannot be made stops the copy at once and names only the target.
  EXPECT_FALSE(CopyFolderTree(Path("src"), Path("file/dst")));
  EXPECT_EQ(LastFileError(), Path("file/dst") + ": Not a directory");
}

// Each operation that fails leaves its path and the system's reason.
TEST_F(FsOpsTest, AFailedOperationTellsItsPathAndReason) {
  Write("file", "a file");
  fs::create_directories(Path("folder"));
  // A name one byte longer than kMaxFileNameBytes, inside the test folder.
  const std::string tooLong = Path(std::string(kMaxFileNameBytes + 1, 'x'));
  struct Case {
    const char* what;
    std::function<bool()> run;
    std::string told;
  } cases[] = {
      {"copy of a missing file", [&] { return CopyFileReplace(Path("missing"), Path("to")); },
       Path("missing") + ": No such file or directory"},
      {"copy below a file", [&] { return CopyFileReplace(Path("file"), Path("file/to")); },
       Path("file") + " → " + Path("file/to") + ": Not a directory"},
      {"copy to a name too long", [&] { return CopyFileReplace(Path("file"), tooLong); },
       Path("file") + " → " + tooLong + ": File name too long"},
      {"rename of a missing file", [&] { return RenamePath(Path("missing"), Path("to")); },
       Path("missing") + " → " + Path("to") + ": No such file or directory"},
      {"delete of a folder as a file", [&] { return DeleteFilePath(Path("folder")); },
       Path("folder") + ": a folder, not a file"},
      {"folder below a file", [&] { return CreateFolder(Path("file/sub")); }, Path("file/sub") + ": Not a directory"},
      {"folder tree of a file", [&] { return DeleteFolderTree(Path("file")); }, Path("file") + ": not a folder"},
      {"read of a missing file",
       [&] {
         std::string bytes;
         return ReadWholeFile(Path("missing"), bytes);
       },
       Path("missing") + ": No such file or directory"},
      {"atomic write below a file", [&] { return WriteFileAtomic(Path("file/x"), "x"); },
       Path("file/x") + ": cannot create file: Not a directory"},
  };
  // A copy names both paths unless the source itself is missing, and a rename always names both.
  // Type mismatches give the library's own words, and an atomic write prefixes its step.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.run());
    EXPECT_EQ(LastFileError(), c.told);
  }
}

TEST_F(FsOpsTest, WriteFileAtomicReplacesOrLeavesOldFileWhole) {
  Write("dir/f.bin", "old");
  EXPECT_TRUE(WriteFileAtomic(Path("dir/f.bin"), "new"));
  EXPECT_EQ(Read("dir/f.bin"), "new");
  // A folder we cannot write to: the old file stays, no temporary file appears.
  fs::permissions(Path("dir"), fs::perms::owner_read | fs::perms::owner_exec);
  std::string why;
  // A process running as root passes folder permissions, so the refused write is checked only for
  // other users.
  if (::geteuid() != 0) {  // root writes anyway
    EXPECT_FALSE(WriteFileAtomic(Path("dir/f.bin"), "newer", &why));
    EXPECT_FALSE(why.empty());
  }
  // Write permission is given back so the missing-folder case and the final listing see the folder
  // as it is.
  fs::permissions(Path("dir"), fs::perms::owner_all);
  // A missing folder is not made; the write fails with a reason.
  EXPECT_FALSE(WriteFileAtomic(Path("nodir/f.bin"), "x", &why));
  EXPECT_FALSE(why.empty());
  // dir holds only f.bin: neither failed write left a temporary file behind.
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(Path("dir"))) ++entries;
  EXPECT_EQ(entries, 1);
}

// Returns the permission bits together with setuid, setgid and sticky. If stat fails, st stays
// zeroed and the result is 0.
mode_t Mode(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST_F(FsOpsTest, WriteFileAtomicKeepsTheOldModeAndGivesANewFileItsOwn) {
  Write("kept.bin", "old");
  fs::permissions(Path("kept.bin"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The file already exists, so its 0640 mode wins over the kPrivateFileMode asked for.
  ASSERT_TRUE(WriteFileAtomic(Path("kept.bin"), "new", nullptr, kPrivateFileMode));
  EXPECT_EQ(Mode(Path("kept.bin")), 0640u);
  // A umask of 0077 would strip group and other bits from a newly created file.
  const mode_t umaskBefore = ::umask(0077);
  ASSERT_TRUE(WriteFileAtomic(Path("private.bin"), "x", nullptr, kPrivateFileMode));
  ASSERT_TRUE(WriteFileAtomic(Path("plain.bin"), "x"));
  ::umask(umaskBefore);
  EXPECT_EQ(Mode(Path("private.bin")), 0600u);
  // plain.bin keeps 0644 under that umask, so the mode is set on the file explicitly rather than
  // left to the umask.
  EXPECT_EQ(Mode(Path("plain.bin")), 0644u) << "the mode asked for, whatever the umask";
}

TEST_F(FsOpsTest, WriteFileAtomicSavesTheLongestFileNameTheSystemTakes) {
  // 251 plus the four bytes of ".xxk" give 255, which equals kMaxFileNameBytes.
  const std::string name = std::string(251, 'x') + ".xxk";
  ASSERT_EQ(name.size(), kMaxFileNameBytes);
  std::string why;
  ASSERT_TRUE(WriteFileAtomic(Path(name), "first", &why)) << why;
  // The second write replaces a file that already has the longest name.
  ASSERT_TRUE(WriteFileAtomic(Path(name), "second", &why)) << why;
  EXPECT_EQ(Read(name), "second");
}

// A file that is a link is written through: the link stays, the file it names changes,
// and neither folder keeps a temporary file.
TEST_F(FsOpsTest, WriteFileAtomicWritesThroughALink) {
  struct Case {
    const char* what;
    std::string target;  // what the link holds
    std::string file;    // the file that gets the content, below the test folder
  } cases[] = {
      {"an absolute link to another folder", Path("other/real.xxk"), "other/real.xxk"},
      {"a relative link", "../other/real.xxk", "other/real.xxk"},
      {"a link to a link", Path("lib/chain.xxk"), "other/real.xxk"},
      {"a link to a file not there yet", "../other/new.xxk", "other/new.xxk"},
  };
  fs::create_directories(Path("lib"));
  // chain.xxk holds a relative target, resolved from lib, so "a link to a link" ends at
  // other/real.xxk.
  fs::create_symlink("../other/real.xxk", Path("lib/chain.xxk"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each pass restores real.xxk at mode 0640 and removes new.xxk and the link left by the pass
    // before.
    Write("other/real.xxk", "old");
    fs::permissions(Path("other/real.xxk"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::remove(Path("other/new.xxk"));
    fs::remove(Path("lib/L.xxk"));
    fs::create_symlink(c.target, Path("lib/L.xxk"));
    // A link counts as a file that may be replaced.
    ASSERT_TRUE(MayReplaceFile(Path("lib/L.xxk")));
    std::string why;
    ASSERT_TRUE(WriteFileAtomic(Path("lib/L.xxk"), "new", &why, kPrivateFileMode)) << why;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path("lib/L.xxk"))));
    // The link's own text is unchanged, so a relative target stays relative.
    EXPECT_EQ(fs::read_symlink(Path("lib/L.xxk")), c.target);
    EXPECT_EQ(Read(c.file), "new");
    // A file that existed keeps its 0640; a file made through the link gets kPrivateFileMode,
    // 0600.
    EXPECT_EQ(Mode(Path(c.file)), c.file == "other/real.xxk" ? 0640u : 0600u);
    for (const char* folder : {"lib", "other"})
      for (const auto& entry : fs::directory_iterator(Path(folder)))
        EXPECT_EQ(entry.path().filename().string().rfind(".pellico-", 0), std::string::npos) << entry.path();
  }
}

TEST_F(FsOpsTest, ReadSmallFileReadsNoFileLargerThanAskedFor) {
  struct Case {
    const char* what;
    std::optional<size_t> size;  // none: no file
    SmallFileRead result;
  } cases[] = {
      {"empty", 0, SmallFileRead::Read},
      {"as large as asked for", 8, SmallFileRead::Read},
      {"a byte larger", 9, SmallFileRead::TooLarge},
      {"far larger", 1 << 20, SmallFileRead::TooLarge},
      {"missing", std::nullopt, SmallFileRead::Unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Path("small"));
    if (c.size) Write("small", std::string(*c.size, 'a'));
    // bytes starts out non-empty to show that any outcome but Read leaves it empty rather than
    // keeping old content.
    std::string bytes = "left over";
    // With a limit of 8, a file of exactly 8 bytes is read and one of 9 is TooLarge.
    EXPECT_EQ(ReadSmallFile(Path("small"), 8, bytes), c.result);
    EXPECT_EQ(bytes, c.result == SmallFileRead::Read ? std::string(*c.size, 'a') : "");
  }
  fs::create_directories(Path("folder"));
  std::string bytes;
  // A folder reads as Unreadable, not as TooLarge.
  EXPECT_EQ(ReadSmallFile(Path("folder"), 8, bytes), SmallFileRead::Unreadable);
}

TEST_F(FsOpsTest, StaleTemporaryFilesOfEndedProcessesGoAndNothingElse) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  // Temporary names take the form .pellico-<pid>-<n>.tmp. The dead one belongs to the ended child,
  // the alive one to this process.
  const std::string dead = ".pellico-" + std::to_string(child) + "-3.tmp";
  const std::string alive = ".pellico-" + std::to_string(::getpid()) + "-99.tmp";
  // These fail the form in one way each: a prefix not at the start, a pid that is not a number, an
  // extra suffix, or another naming style. All must stay.
  const std::vector<std::string> foreign = {"x.pellico-1-1.tmp", ".pellico-abc-1.tmp",
                                            ".pellico-" + std::to_string(child) + "-3.tmp.bak", "lib.xxk.tmp12345"};
  for (const std::string& name : foreign) Write(name, "not ours");
  Write(dead, "left by a kill");
  Write(alive, "being written");
  // An atomic write in the folder also sweeps away temporary files whose pid names an ended
  // process.
  ASSERT_TRUE(WriteFileAtomic(Path("lib.xxk"), "saved"));
  EXPECT_FALSE(fs::exists(Path(dead)));
  EXPECT_TRUE(fs::exists(Path(alive)));
  for (const std::string& name : foreign) EXPECT_EQ(Read(name), "not ours") << name;
  // Temporary names begin with this process's pid, which is what lets a sweep judge whether their
  // writer still runs.
  EXPECT_EQ(TempFileName().rfind(".pellico-" + std::to_string(::getpid()) + "-", 0), 0u);
}

TEST(FsOpsNames, JoinAndSafeNames) {
  // A trailing slash on the first part and a leading one on the second join as a single slash.
  EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
  // 255 bytes is the longest safe name. Empty, ".", ".." and any slash are refused, while a
  // leading blank and non-ASCII text are allowed.
  struct Case {
    std::string name;
    bool safe;
  } cases[] = {{"合同", true},
               {"a.b", true},
               {" lead", true},
               {"", false},
               {".", false},
               {"..", false},
               {"a/b", false},
               {std::string(255, 'x'), true},
               {std::string(256, 'x'), false}};
  for (const Case& c : cases) EXPECT_EQ(IsSafeFileName(c.name), c.safe) << c.name;
}

}  // namespace
