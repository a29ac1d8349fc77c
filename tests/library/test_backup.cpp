/*
 * Tests the backup module. BackupFolderTree is matched against a full CopyFolderTree after each
 * kind of change and is shown to keep source times, skip copies of equal size and time, keep the
 * old copy when a write fails, never follow links and refuse a missing source. TimedBackup writes
 * the library from memory to a "bak" file beside a copied document folder and will not replace a
 * backup file whose stamp differs from the one it carries in a FileStamp. Settings reading and the
 * timer interval are checked against tables.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "library/appfolder.h"
#include "library/backup.h"
#include "library/library.h"
#include "platform/fsops.h"
#include "store/storefile.h"
#include "testfiles.h"

namespace fs = std::filesystem;

namespace {

// Parent folders are made first; binary mode keeps the bytes as given.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(path.string(), bytes)) << path;
  return bytes;
}

// Every regular file below root, by relative path, with its contents.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // is_regular_file follows links, so links to files are excluded explicitly; keys are paths
    // relative to root, such as "sub/c_3.doc".
    if (e.is_regular_file() && !e.is_symlink()) files[fs::relative(e.path(), root).string()] = ReadText(e.path());
  }
  return files;
}

struct timespec MTime(const fs::path& path) {
  // lstat reads the link itself, not its target; if it fails, the zeroed struct gives time 0.
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mtim;
}

void SetMTime(const fs::path& path, time_t seconds, long nanos) {
  const struct timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

class InTempDir : public ::testing::Test {
 protected:
  TempDir tmp_;
  fs::path root_ = tmp_.dir();
};

// ---------------------------------------------------------------- folder copy

using BackupFolderTreeTest = InTempDir;

// After each change an incremental backup and a full copy go to separate folders, and both must
// hold the same files with the same contents.
TEST_F(BackupFolderTreeTest, EndsLikeAFullCopyAfterEveryKindOfChange) {
  const fs::path src = root_ / "src", inc = root_ / "incremental", full = root_ / "full";
  WriteText(src / "a_1.doc", "alpha");
  WriteText(src / "b_2.xls", "bravo bravo");
  WriteText(src / "sub" / "c_3.doc", "charlie");
  fs::create_directories(src / "empty");

  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"first run", [] {}},
      {"nothing changed", [] {}},
      {"content and size changed", [&] { WriteText(src / "a_1.doc", "alpha, longer now"); }},
      {"same size, new time",
       [&] {
         // Same 11 bytes as before, with a time unlike any earlier run saw, so only the time shows
         // the change.
         WriteText(src / "b_2.xls", "BRAVO BRAVO");
         SetMTime(src / "b_2.xls", 1000000000, 5);
       }},
      {"same size, time differs only in nanoseconds",
       [&] {
         // One nanosecond later than the previous step, so a comparison in whole seconds would
         // miss this change.
         WriteText(src / "b_2.xls", "bravo BRAVO");
         SetMTime(src / "b_2.xls", 1000000000, 6);
       }},
      {"file added in a new folder", [&] { WriteText(src / "new" / "d_4.doc", "delta"); }},
      {"file deleted from the library", [&] { fs::remove(src / "sub" / "c_3.doc"); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    ASSERT_TRUE(BackupFolderTree(src.string(), inc.string()));
    ASSERT_TRUE(CopyFolderTree(src.string(), full.string()));
    EXPECT_EQ(Snapshot(inc), Snapshot(full));
    // An empty source folder is recreated even though it holds no file.
    EXPECT_TRUE(fs::is_directory(inc / "empty"));
  }
  // Deleted from the library, kept in the backup.
  EXPECT_EQ(ReadText(inc / "sub" / "c_3.doc"), "charlie");
}

TEST_F(BackupFolderTreeTest, CopiesKeepTheSourceTimeAndUnchangedFilesAreNotCopiedAgain) {
  const fs::path src = root_ / "src", dst = root_ / "dst";
  WriteText(src / "a_1.doc", "alpha");
  SetMTime(src / "a_1.doc", 1200000000, 123456789);
  ASSERT_TRUE(BackupFolderTree(src.string(), dst.string()));
  const struct timespec t = MTime(dst / "a_1.doc");
  EXPECT_EQ(t.tv_sec, 1200000000);
  EXPECT_EQ(t.tv_nsec, 123456789);

  // A copy with the same size and time counts as current: it is left alone.
  WriteText(dst / "a_1.doc", "ALPHA");
  SetMTime(dst / "a_1.doc", 1200000000, 123456789);
  ASSERT_TRUE(BackupFolderTree(src.string(), dst.string()));
  EXPECT_EQ(ReadText(dst / "a_1.doc"), "ALPHA");
}

TEST_F(BackupFolderTreeTest, AFailedCopyKeepsThePreviousBackupOfTheDocument) {
  const fs::path src = root_ / "src", dst = root_ / "dst";
  WriteText(src / "a_1.doc", "first");
  ASSERT_TRUE(BackupFolderTree(src.string(), dst.string()));
  WriteText(src / "a_1.doc", "second, longer");
  // The copy cannot be written: a folder stands where its temporary file would go
  // (the next name of this process's counter).
  const std::string last = TempFileName();
  const size_t dash = last.rfind('-');
  // std::stoi reads only the digits after the last '-', so a name ending "-41.tmp" gives one
  // ending "-42.tmp".
  const std::string next = last.substr(0, dash + 1) + std::to_string(std::stoi(last.substr(dash + 1)) + 1) + ".tmp";
  const fs::path blocker = dst / next;
  fs::create_directories(blocker / "inside");
  // The run still reports success though this document's copy could not be written.
  ASSERT_TRUE(BackupFolderTree(src.string(), dst.string()));
  EXPECT_EQ(ReadText(dst / "a_1.doc"), "first");
  fs::remove_all(blocker);
  ASSERT_TRUE(BackupFolderTree(src.string(), dst.string()));
  EXPECT_EQ(ReadText(dst / "a_1.doc"), "second, longer");
  // Equal to the source, so once the blocker is gone no temporary file remains in the backup.
  EXPECT_EQ(Snapshot(dst), Snapshot(src)) << "no temporary file is left behind";
}

TEST_F(BackupFolderTreeTest, NeverFollowsLinksInEitherTree) {
  const fs::path src = root_ / "src", dst = root_ / "dst", outside = root_ / "outside";
  WriteText(outside / "secret.txt", "outside");
  WriteText(src / "a_1.doc", "alpha");
  fs::create_symlink(outside / "secret.txt", src / "link.doc");
  fs::create_directory_symlink(outside, src / "linkdir");
  // A link standing in the backup where a document goes is replaced, not written through.
  fs::create_directories(dst);
  fs::create_symlink(outside / "secret.txt", dst / "a_1.doc");

  ASSERT_TRUE(BackupFolderTree(src.string(), dst.string()));
  // The outside file keeps its text, so the copy did not write through the link.
  EXPECT_EQ(ReadText(outside / "secret.txt"), "outside");
  EXPECT_FALSE(fs::is_symlink(dst / "a_1.doc"));
  EXPECT_EQ(ReadText(dst / "a_1.doc"), "alpha");
  // symlink_status does not follow links, so these fail for a link whatever its target: links in
  // the source are not reproduced.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dst / "link.doc")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dst / "linkdir")));
}

TEST_F(BackupFolderTreeTest, MissingSourceCreatesNothing) {
  // A missing source and an empty path both fail, and neither creates the destination.
  EXPECT_FALSE(BackupFolderTree((root_ / "none").string(), (root_ / "dst").string()));
  EXPECT_FALSE(BackupFolderTree("", (root_ / "dst").string()));
  EXPECT_FALSE(fs::exists(root_ / "dst"));
}

// ---------------------------------------------------------------- the timed backup

class TimedBackupTest : public InTempDir {
 protected:
  // One document record with id 1 in memory, its file in the library's folder, and a library file
  // whose text shows whether the backup ever rewrites it.
  void SetUp() override {
    RegisterRecordClasses();
    AddDoc("合同", 1);
    WriteText(root_ / kDataFolder / "甲" / "合同_1.doc", "contract");
    WriteText(root_ / kDataFolder / "甲.xxk", "the library file on disk");
  }
  void AddDoc(const std::string& name, int id) {
    auto ob = std::make_unique<TCodeOb>();
    ob->Mc = name;
    ob->ID = id;
    ob->NodeStyle = DtDoc;
    lib_.Records().AddOb(std::move(ob));
  }
  // seen_ carries the stamp of the backup file from one call to the next.
  bool Backup() { return TimedBackup(lib_, folders_.TimedBackupDir(), seen_); }
  fs::path BackupFile() const { return root_ / kTimedBackupFolder / "甲bak.xxk"; }
  fs::path BackupFolder() const { return root_ / kTimedBackupFolder / "甲bak"; }
  std::vector<std::string> BackupNames() {
    TCodeList list;
    EXPECT_TRUE(LoadFile(list, BackupFile().string(), false));
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.GetObject(i)->Mc);
    return names;
  }
  AppFolder folders_{root_.string() + "/"};
  Library lib_{"甲", folders_.DataDir(), nullptr};
  FileStamp seen_;
};

TEST_F(TimedBackupTest, WritesTheLibraryFromMemoryAndCopiesItsFolder) {
  fs::create_directories(root_ / kTimedBackupFolder);
  // Added after the library file was written, so only a backup made from memory can hold it.
  AddDoc("未保存", 2);  // in memory only
  Backup();
  EXPECT_EQ(BackupNames(), (std::vector<std::string>{"合同", "未保存"}));
  EXPECT_EQ(ReadText(root_ / kDataFolder / "甲.xxk"), "the library file on disk") << "the library file is not written";
  EXPECT_EQ(ReadText(BackupFolder() / "合同_1.doc"), "contract");
  for (const auto& e : fs::directory_iterator(root_ / kTimedBackupFolder)) {
    EXPECT_TRUE(e.path().filename() == "甲bak.xxk" || e.path().filename() == "甲bak") << "left behind: " << e.path();
  }

  // The next run replaces the library copy; a document deleted since stays backed up.
  lib_.Records().DeleteOb(0);
  fs::remove(root_ / kDataFolder / "甲" / "合同_1.doc");
  WriteText(root_ / kDataFolder / "甲" / "新_3.doc", "new");
  Backup();
  EXPECT_EQ(BackupNames(), (std::vector<std::string>{"未保存"}));
  EXPECT_EQ(ReadText(BackupFolder() / "合同_1.doc"), "contract");
  EXPECT_EQ(ReadText(BackupFolder() / "新_3.doc"), "new");
}

TEST_F(TimedBackupTest, MissingBackupFolderIsMadeAndTheFirstRunKeepsBoth) {
  ASSERT_FALSE(fs::exists(root_ / kTimedBackupFolder));
  Backup();
  EXPECT_EQ(BackupNames(), (std::vector<std::string>{"合同"}));
  EXPECT_EQ(ReadText(BackupFolder() / "合同_1.doc"), "contract");
}

TEST_F(TimedBackupTest, NeverWritesOverABackupThatAnotherProgramWroteSince) {
  struct Case {
    const char* what;
    bool writtenByOther;  // an empty library written to the backup file after this program's backup
    bool written;
    std::vector<std::string> names;  // what the backup file holds afterwards
  } cases[] = {
      {"the backup file is the one this program wrote", false, true, {"合同"}},
      {"another program wrote the backup file since", true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Backup());
    if (c.writtenByOther) {
      TCodeList newer;
      // An empty library written over the backup file gives it a stamp unlike the one held in
      // seen_.
      ASSERT_TRUE(SaveFile(newer, BackupFile().string(), kProgressMax, false));
    }
    // The backup file is then left alone and the call returns false, while the document folder is
    // still copied.
    EXPECT_EQ(Backup(), c.written);
    EXPECT_EQ(BackupNames(), c.names);
    EXPECT_EQ(ReadText(BackupFolder() / "合同_1.doc"), "contract") << "the documents are backed up either way";
    // The next round starts from what is on disk now.
    seen_ = StampOf(BackupFile().string());
  }
}

// ---------------------------------------------------------------- settings

using WorkspaceSettingsTest = InTempDir;

// Only the [Config] section counts, with section and key names matched regardless of case; missing
// or non-numeric values give the defaults 0 and 1, out-of-range numbers clamp to the int limits,
// and negative values are kept.
TEST_F(WorkspaceSettingsTest, ReadsEachKeyWithItsDefault) {
  struct Case {
    const char* file;  // null: no settings file
    int autoSave;
    int delOrg;
  };
  const Case cases[] = {
      {nullptr, 0, 1},
      {"[Other]\nAutoSaveTime=5\n", 0, 1},
      {"[Config]\nAutoSaveTime=5\nIsDelOrgNode=0\n", 5, 0},
      {"[config]\nautosavetime=7\n", 7, 1},
      {"[Config]\nAutoSaveTime=-3\n", -3, 1},
      {"[Config]\nAutoSaveTime=abc\nIsDelOrgNode=x\n", 0, 1},
      {"[Config]\nAutoSaveTime=99999999999999\n", INT_MAX, 1},
      {"[Config]\nAutoSaveTime=-99999999999999999999\n", INT_MIN, 1},
  };
  const fs::path ini = root_ / "Pirel.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(no file)");
    // Removing the file first lets the no-file case and each later case start fresh.
    fs::remove(ini);
    if (c.file) WriteText(ini, c.file);
    const WorkspaceSettings s = ReadWorkspaceSettings(ini.string());
    EXPECT_EQ(s.autoSaveMinutes, c.autoSave);
    EXPECT_EQ(s.delOrgMode, c.delOrg);
    EXPECT_FALSE(s.openXmlDocuments) << "Office 97-2003 unless chosen";
  }
  const std::pair<const char*, bool> formats[] = {{"1", true}, {"0", false}, {"2", false}};
  for (const auto& [value, openXml] : formats) {
    WriteText(ini, std::string("[Config]\nNewDocFormat=") + value + "\n");
    EXPECT_EQ(ReadWorkspaceSettings(ini.string()).openXmlDocuments, openXml) << value;
  }
}

// The interval is minutes times 60000 milliseconds, 0 for zero or less, capped at INT_MAX: 35791
// minutes give 2147460000, while 35792 would give 2147520000, above 2147483647, so they give
// INT_MAX; LLONG_MAX must clamp, not overflow.
TEST(BackupInterval, OffForZeroOrLessAndClampedToTheTimersLargest) {
  struct Case {
    long long minutes;
    int ms;
  };
  const Case cases[] = {
      {0, 0},
      {-1, 0},
      {LLONG_MIN, 0},
      {1, 60000},
      {5, 300000},
      {999, 59940000},
      {35791, 2147460000},
      {35792, INT_MAX},
      {INT_MAX, INT_MAX},
      {LLONG_MAX, INT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(BackupIntervalMs(c.minutes), c.ms) << c.minutes;
}

}  // namespace
