// The library put back as it was at a saved moment, and a new library made of a
// moment: the tree of that save and each document's content of then, the present
// kept so that the restore itself can be restored away, and what the history lacked
// told.
#include "library/librarymoment.h"
#include "library/nodeops.h"
#include "library/recyclebin.h"
#include "library/versioncapture.h"
#include "libraryfixture.h"
#include "platform/fsops.h"
#include "sampletree.h"
#include "store/storefile.h"

namespace {

constexpr int64_t kNow = 1773576000;  // 2026-03-15 12:00 UTC
constexpr int64_t kHour = 3600;

class LibraryMomentTest : public LibraryTest {
 protected:
  // 财务(合同:5 季度.xls:6) 人事 说明:7, saved and swept; an hour later 合同 was
  // edited and the library saved (version 1 of its file: the sample); another hour
  // later 说明 was deleted, 季度 renamed, 合同 edited again, 新 added and the
  // library saved (the file it replaced held the sample still: no new version).
  void SetUp() override {
    lib.SetVersionClock([this] { return now_; });
    MakeSample();
    ASSERT_TRUE(lib.Save(false));
    SweepVersions(lib);
    Later();
    WriteFile(lib.DocFile(Rec("财务", "合同")), "合同 v2");
    SweepVersions(lib);
    ASSERT_TRUE(lib.Save(false));
    Later();
    MoveToBin(lib, Top(), 2);
    RenameNode(lib, Rec("财务", "季度"), "季报");
    WriteFile(lib.DocFile(Rec("财务", "合同")), "合同 v3");
    SweepVersions(lib);
    Plant("新:8");
    SetCounter(8);
    ASSERT_TRUE(lib.Save(false));
    Later();
  }
  void Later() { now_ += kHour; }
  std::string Content(const std::string& fileName) const {
    std::string bytes;
    return ReadWholeFile(lib.Folder() + fileName, bytes) ? bytes : "<none>";
  }
  std::string Restore(int32_t k) {
    std::string why;
    EXPECT_TRUE(RestoreLibraryTo(lib, k, report_, why)) << why;
    return why;
  }
  int32_t NewestLibraryVersion() { return lib.Versions().Versions(kLibraryVersionId).front().k; }

  int64_t now_ = kNow;
  MomentReport report_;
};

TEST_F(LibraryMomentTest, RestoreBringsBackTheTreeAndTheDocumentsOfThatMoment) {
  ASSERT_EQ(NewestLibraryVersion(), 1);
  Restore(1);
  EXPECT_EQ(Tree(), "财务(合同:5 季度:6) 人事 说明:7");
  EXPECT_EQ(Files(), (std::set<std::string>{"合同_5.doc", "季度_6.xls", "说明_7.doc"}));
  EXPECT_EQ(Content("合同_5.doc"), "合同 v2");
  EXPECT_EQ(Content("说明_7.doc"), "说明 content");
  EXPECT_TRUE(report_.older.empty() && report_.later.empty() && report_.none.empty());
  // Saved as it stands, the counter not gone back: 新's id stays taken.
  EXPECT_FALSE(lib.Modified());
  EXPECT_FALSE(lib.Steps().CanUndo());
  EXPECT_EQ(lib.Counter(), 8);
  TCodeList onDisk;
  ASSERT_TRUE(LoadFile(onDisk, lib.File(), false));
  EXPECT_EQ(TreeOf(onDisk), Tree());
  // The recycle bin keeps what was deleted.
  EXPECT_EQ(ListBin(lib).size(), 1u);
}

TEST_F(LibraryMomentTest, TheRestoreKeepsThePresentSoItCanBeUndoneTheSameWay) {
  // An unsaved change is part of the present.
  WriteFile(lib.DocFile(Rec("财务", "合同")), "合同 v4, not yet captured");
  RenameNode(lib, Rec("人事"), "人力");
  Restore(1);
  Later();
  Restore(NewestLibraryVersion());
  EXPECT_EQ(Tree(), "财务(合同:5 季报:6) 人力 新:8");
  EXPECT_EQ(Files(), (std::set<std::string>{"合同_5.doc", "季报_6.xls", "新_8.doc"}));
  EXPECT_EQ(Content("合同_5.doc"), "合同 v4, not yet captured");
  EXPECT_EQ(Content("新_8.doc"), "新 content");
}

TEST_F(LibraryMomentTest, WhatTheHistoryLacksIsToldAndTheNearestContentTaken) {
  // 合同's version of the moment was let go (its k leaves a gap); 季度's history
  // begins after the moment, under its new name; 说明 has no history and no file.
  ASSERT_EQ(lib.Versions().Versions(5).size(), 3u);
  ASSERT_TRUE(lib.Versions().Delete(5, 2));  // "合同 v2"
  ASSERT_TRUE(lib.Versions().DropHistory(6));
  ASSERT_TRUE(lib.Versions().DropHistory(7));
  Restore(1);
  EXPECT_EQ(report_.older, std::vector<std::string>{"财务 / 合同"});
  EXPECT_EQ(Content("合同_5.doc"), "合同 content");
  EXPECT_EQ(report_.later, std::vector<std::string>{"财务 / 季度"});
  EXPECT_EQ(Content("季度_6.xls"), "季度 content");
  EXPECT_EQ(report_.none, std::vector<std::string>{"说明"});
  EXPECT_EQ(Files(), (std::set<std::string>{"合同_5.doc", "季度_6.xls"}));
}

TEST_F(LibraryMomentTest, NothingChangesWhenAContentCannotBeRead) {
  const std::string tree = Tree();
  const std::set<std::string> files = Files();
  // The object of 合同's version of the moment is damaged.
  const Version v2 = lib.Versions().Versions(5)[1];
  const std::string object = lib.Versions().Folder() + "objects/" + v2.chunks[0].substr(0, 2) + "/" + v2.chunks[0];
  WriteFile(object, "damaged");
  std::string why;
  EXPECT_FALSE(RestoreLibraryTo(lib, 1, report_, why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(Tree(), tree);
  EXPECT_EQ(Files(), files);
  EXPECT_EQ(Content("合同_5.doc"), "合同 v3");
  // Nor for a version the library does not have, nor in a read-only library.
  EXPECT_FALSE(RestoreLibraryTo(lib, 2, report_, why));
  lib.SetReadOnly(true);
  EXPECT_FALSE(RestoreLibraryTo(lib, 1, report_, why));
  EXPECT_EQ(Tree(), tree);
}

TEST_F(LibraryMomentTest, AMomentBecomesANewLibraryLeavingThisOneAsItIs) {
  const std::string tree = Tree();
  const std::set<std::string> files = Files();
  std::string why;
  ASSERT_TRUE(WriteLibraryAt(lib, 1, folders.DataDir(), "甲 之前", report_, why)) << why;
  EXPECT_EQ(Tree(), tree);
  EXPECT_EQ(Files(), files);
  std::unique_ptr<Library> made = Library::Load("甲 之前", folders.DataDir(), false);
  ASSERT_TRUE(made);
  EXPECT_EQ(TreeOf(made->Records()), "财务(合同:5 季度:6) 人事 说明:7");
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(made->Folder() + "合同_5.doc", bytes));
  EXPECT_EQ(bytes, "合同 v2");
  ASSERT_TRUE(ReadWholeFile(made->Folder() + "说明_7.doc", bytes));
  EXPECT_EQ(bytes, "说明 content");
  // A name taken is refused.
  EXPECT_FALSE(WriteLibraryAt(lib, 1, folders.DataDir(), "甲", report_, why));
}

}  // namespace
