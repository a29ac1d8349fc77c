// Conflict copies a synchroniser left in a data folder: which are found and as what,
// a document's copy taken into its history, and the history's index joined with the
// index another machine wrote.
#include <filesystem>
#include <map>
#include <tuple>

#include "library/conflictcopies.h"
#include "library/conflicthistory.h"
#include "libraryfixture.h"
#include "platform/filestamp.h"
#include "platform/fsops.h"
#include "versionfixture.h"

namespace fs = std::filesystem;

namespace {

const std::string kTag = ".sync-conflict-20261216-103000-ABCDEF1";

// A copy as the tool lists it, its paths within the data folder.
struct Listed {
  std::string library;
  std::string kind;
  std::string copy;
  std::string of;
  bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& l) {
  return out << l.library << " " << l.kind << " " << l.copy << " of " << l.of;
}

std::vector<Listed> Relative(const std::vector<ConflictCopy>& copies, const std::string& dataDir) {
  std::vector<Listed> listed;
  for (const ConflictCopy& c : copies)
    listed.push_back(
        {c.library, ConflictKindName(c.kind), c.copy.substr(dataDir.size()), c.original.substr(dataDir.size())});
  return listed;
}

TEST(ConflictCopies, FoundByKindLibraryByLibraryAndNothingElse) {
  TempDir tmp;
  const std::string data = tmp.Root() + "信息库文件/";
  for (const std::string& file : std::vector<std::string>{
           "XxkList.mrv",
           "XxkList" + kTag + ".mrv",
           "XxkList.mrv.damaged-20261216-103000",
           "甲.xxk",
           "甲" + kTag + ".xxk",
           "甲/合同_5.doc",
           "甲/合同_5" + kTag + ".doc",
           "甲/合同_5 (conflicted copy 2026-12-16 103000).doc",
           "甲/notes" + kTag + ".txt",  // no document's file
           "甲/合同 (1).doc",
           "甲/.回收站/1/files/合同_5" + kTag + ".doc",
           "甲/.版本/index.json",
           "甲/.版本/index" + kTag + ".json",
           "甲/.版本/objects/ab/ab" + kTag,
           "乙" + kTag + ".xxk",  // a library only its copy names
           "乙/账_3" + kTag + ".xls",
           "丙.xxk",
           "丙/说明_7 (Lee's conflicted copy 2026-12-16).xls",
           "丁/账_3" + kTag + ".xls",  // a folder of no library
       })
    WriteFile(data + file, "x");
  ASSERT_TRUE(CreateFolder(data + "甲/表_6" + kTag + ".xls"));  // a folder so named is no copy

  const std::optional<std::vector<ConflictCopy>> found = FindConflictCopies(data);
  ASSERT_TRUE(found);
  const std::vector<Listed> expected = {
      {"", "catalogue", "XxkList" + kTag + ".mrv", "XxkList.mrv"},
      {"丙", "document", "丙/说明_7 (Lee's conflicted copy 2026-12-16).xls", "丙/说明_7.xls"},
      {"乙", "library", "乙" + kTag + ".xxk", "乙.xxk"},
      {"乙", "document", "乙/账_3" + kTag + ".xls", "乙/账_3.xls"},
      {"甲", "library", "甲" + kTag + ".xxk", "甲.xxk"},
      {"甲", "history", "甲/.版本/index" + kTag + ".json", "甲/.版本/index.json"},
      {"甲", "document", "甲/合同_5 (conflicted copy 2026-12-16 103000).doc", "甲/合同_5.doc"},
      {"甲", "document", "甲/合同_5" + kTag + ".doc", "甲/合同_5.doc"},
  };
  EXPECT_EQ(Relative(*found, data), expected);
  EXPECT_EQ(found->front().name,
            (ConflictName{Synchroniser::Syncthing, "XxkList.mrv", "ABCDEF1", "2026-12-16 10:30:00"}));

  // One library's, as an open library asks.
  EXPECT_EQ(Relative(FindLibraryConflictCopies(data, "甲"), data),
            std::vector<Listed>(expected.begin() + 4, expected.end()));
  EXPECT_TRUE(FindLibraryConflictCopies(data, "戊").empty());
  // The data folder's alone, as each activation asks.
  const std::optional<std::vector<ConflictCopy>> dataFolder = FindDataFolderConflictCopies(data);
  ASSERT_TRUE(dataFolder);
  EXPECT_EQ(Relative(*dataFolder, data), (std::vector<Listed>{expected[0], expected[2], expected[4]}));

  EXPECT_FALSE(FindConflictCopies(tmp.Root() + "nowhere/"));
  EXPECT_FALSE(FindDataFolderConflictCopies(tmp.Root() + "nowhere/"));
}

// The sample library 甲 with a history whose clock the test sets.
class ConflictHistoryTest : public LibraryTest {
 protected:
  void SetUp() override {
    MakeSample();
    lib.SetVersionClock([this] { return now_; });
  }
  std::string Contract() { return lib.DocFile(Rec("财务", "合同")); }
  // A copy of the document folder (or of its history) holding content.
  std::string CopyOf(const std::string& name, const std::string& content) {
    WriteFile(lib.Folder() + name, content);
    return lib.Folder() + name;
  }
  static std::vector<TakenCopy::Outcome> Outcomes(const std::vector<TakenCopy>& taken) {
    std::vector<TakenCopy::Outcome> outcomes;
    for (const TakenCopy& t : taken) outcomes.push_back(t.outcome);
    return outcomes;
  }
  // Each version of the document, newest first, as content and label.
  std::vector<std::pair<std::string, std::string>> History(int32_t id) {
    std::vector<std::pair<std::string, std::string>> history;
    for (const Version& v : lib.Versions().Versions(id)) history.push_back({*lib.Versions().Read(id, v.k), v.label});
    return history;
  }

  int64_t now_ = kNow;
};

TEST_F(ConflictHistoryTest, ADocumentsCopyBecomesALabelledVersionOnceAndTheFileStaysNewest) {
  ASSERT_EQ(lib.Versions().Capture(5, Contract(), VersionSource::Open), VersionStore::Captured::New);
  now_ += kHour;
  const std::string copy = CopyOf("合同_5" + kTag + ".doc", "their 合同");
  CopyOf("合同_5 (Lee's conflicted copy 2026-12-16).doc", "合同 content");  // what the history holds
  CopyOf("合同_99" + kTag + ".doc", "of no document");

  const std::vector<TakenCopy> taken = TakeInConflictCopies(lib);
  using O = TakenCopy::Outcome;
  EXPECT_EQ(Outcomes(taken), (std::vector<O>{O::KeptBefore, O::Kept, O::NotTaken}));
  EXPECT_EQ(taken[0].k, 1);
  EXPECT_EQ(taken[1].copy.copy, copy);
  EXPECT_EQ(taken[1].id, 5);
  EXPECT_EQ(taken[1].k, 2);

  using Row = std::pair<std::string, std::string>;
  const std::vector<Row> history = {
      {"合同 content", ""}, {"their 合同", "冲突副本 ABCDEF1 2026-12-16 10:30:00"}, {"合同 content", ""}};
  EXPECT_EQ(History(5), history);
  const Version kept = lib.Versions().Versions(5)[1];
  EXPECT_EQ(kept.file, "合同_5.doc");
  EXPECT_EQ(kept.time, kNow + kHour);
  // The file and the copy stay as the synchroniser left them; the file is its newest.
  EXPECT_EQ(ReadFile(Contract()), "合同 content");
  EXPECT_EQ(ReadFile(copy), "their 合同");
  EXPECT_TRUE(lib.Versions().SeenAsNewest(5, StampOf(Contract())));

  // Taken in again: nothing new, and the index as it was.
  const std::string index = ReadFile(lib.Versions().Folder() + "index.json");
  EXPECT_EQ(Outcomes(TakeInConflictCopies(lib)), (std::vector<O>{O::KeptBefore, O::KeptBefore, O::NotTaken}));
  EXPECT_EQ(History(5), history);
  EXPECT_EQ(ReadFile(lib.Versions().Folder() + "index.json"), index);
}

TEST_F(ConflictHistoryTest, AReadOnlyLibraryTakesNothingIn) {
  CopyOf("合同_5" + kTag + ".doc", "their 合同");
  lib.SetReadOnly(true);
  const std::vector<TakenCopy> taken = TakeInConflictCopies(lib);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].outcome, TakenCopy::Outcome::NotTaken);
  EXPECT_TRUE(lib.Versions().Versions(5).empty());
  EXPECT_FALSE(FolderExists(lib.Versions().Folder()));
}

// Two machines' histories of 甲 from a common start: this one took a version of 合同
// and labelled it; the other took another, labelled the first and began one of 说明.
// Its objects come over as they are; its index comes as a conflict copy.
class DivergedHistoryTest : public ConflictHistoryTest {
 protected:
  void SetUp() override {
    ConflictHistoryTest::SetUp();
    ASSERT_EQ(lib.Versions().Capture(5, Contract(), VersionSource::Open), VersionStore::Captured::New);
    const std::string otherFolder = tmp.Root() + "other/";
    fs::create_directories(otherFolder + kVersionFolderName);
    fs::copy(lib.Versions().Folder(), otherFolder + kVersionFolderName, fs::copy_options::recursive);

    now_ = kNow + kHour;
    WriteFile(Contract(), "mine");
    ASSERT_EQ(lib.Versions().Capture(5, Contract(), VersionSource::Change), VersionStore::Captured::New);
    ASSERT_TRUE(lib.Versions().Label(5, 2, "我的"));

    VersionStore other(otherFolder, [] { return kNow + 2 * kHour; });
    for (const auto& [id, file, content] :
         {std::tuple{5, "合同_5.doc", "theirs"}, std::tuple{7, "说明_7.doc", "说明 theirs"}}) {
      WriteFile(otherFolder + file, content);
      ASSERT_EQ(other.Capture(id, otherFolder + file, VersionSource::Change), VersionStore::Captured::New);
    }
    ASSERT_TRUE(other.Label(5, 1, "签字前"));
    otherStore = other.Folder();
    indexCopy = lib.Versions().Folder() + "index" + kTag + ".json";
    WriteFile(indexCopy, ReadFile(otherStore + "index.json"));
  }
  // The synchroniser brings the other machine's objects.
  void BringObjects() {
    fs::copy(otherStore + "objects", lib.Versions().Folder() + "objects",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
  }

  std::string otherStore;
  std::string indexCopy;
};

TEST_F(DivergedHistoryTest, TheIndexCopyIsJoinedKeepingEveryVersionAndThisSidesNumbers) {
  BringObjects();
  const std::vector<TakenCopy> taken = TakeInConflictCopies(lib);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].outcome, TakenCopy::Outcome::Joined) << taken[0].why;
  EXPECT_FALSE(FileExists(indexCopy));

  using Row = std::pair<std::string, std::string>;
  const std::vector<Row> contract = {{"theirs", ""}, {"mine", "我的"}, {"合同 content", "签字前"}};
  EXPECT_EQ(History(5), contract);
  EXPECT_EQ(History(7), (std::vector<Row>{{"说明 theirs", ""}}));
  // This side's numbers, the other's appended; on disk as in memory.
  const VersionStore reopened(lib.Folder());
  std::vector<int32_t> ks;
  for (const Version& v : reopened.Versions(5)) ks.push_back(v.k);
  EXPECT_EQ(ks, (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(reopened.Versions(5)[0].time, kNow + 2 * kHour);
  EXPECT_TRUE(reopened.Check().empty());
  EXPECT_TRUE(TakeInConflictCopies(lib).empty());
}

TEST_F(DivergedHistoryTest, VersionsWhoseObjectsHaveNotArrivedWaitWithTheCopy) {
  const std::vector<TakenCopy> early = TakeInConflictCopies(lib);
  ASSERT_EQ(early.size(), 1u);
  EXPECT_EQ(early[0].outcome, TakenCopy::Outcome::Waiting);
  EXPECT_TRUE(FileExists(indexCopy));
  // What needs no object of theirs is joined already: the label of a content held here.
  EXPECT_EQ(lib.Versions().Versions(5).back().label, "签字前");
  EXPECT_EQ(lib.Versions().Versions(5).size(), 2u);
  EXPECT_TRUE(lib.Versions().Versions(7).empty());

  BringObjects();
  const std::vector<TakenCopy> later = TakeInConflictCopies(lib);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].outcome, TakenCopy::Outcome::Joined);
  EXPECT_EQ(lib.Versions().Versions(5).size(), 3u);
  EXPECT_EQ(lib.Versions().Versions(7).size(), 1u);
}

TEST_F(DivergedHistoryTest, ACollectionKeepsTheObjectsOnlyAWaitingCopyNames) {
  BringObjects();
  const std::map<std::string, int64_t> objects = VersionObjects(lib.Versions().Folder()).List();
  ASSERT_TRUE(lib.Versions().CollectGarbage());
  EXPECT_EQ(VersionObjects(lib.Versions().Folder()).List(), objects);
  const std::vector<TakenCopy> taken = TakeInConflictCopies(lib);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].outcome, TakenCopy::Outcome::Joined);
  EXPECT_TRUE(lib.Versions().Check().empty());
}

TEST_F(DivergedHistoryTest, ACopyThatIsNoIndexIsLeftAsItIs) {
  WriteFile(indexCopy, "{\"format\": 1");
  const std::vector<TakenCopy> taken = TakeInConflictCopies(lib);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].outcome, TakenCopy::Outcome::Failed);
  EXPECT_EQ(ReadFile(indexCopy), "{\"format\": 1");
  EXPECT_EQ(lib.Versions().Versions(5).size(), 2u);
}

}  // namespace
