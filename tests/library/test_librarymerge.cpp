// A conflict copy of the library file merged into the library three ways: the base
// found through the notes of the saves, each kind of change on one side or both
// carried out on records and files together, one undo putting everything back, and
// the copy kept as a version of the library file.
#include "library/check.h"
#include "library/docfiles.h"
#include "library/librarymerge.h"
#include "library/nodeops.h"
#include "library/recyclebin.h"
#include "library/savelineage.h"
#include "library/versioncapture.h"
#include "libraryfixture.h"
#include "platform/fsops.h"
#include "platform/sha256.h"
#include "store/storefile.h"

namespace {

constexpr const char* kDevice = "ABCDEF1";

// Two machines' trees of the library 甲, apart since both held the base (counter 8),
// unless the case has no base: then they never shared a save that the history knows.
struct MergeCase {
  const char* name;
  bool hasBase;
  const char* base;
  const char* ours;
  const char* theirs;
  int32_t theirCounter;
  const char* merged;
  MergeCounts counts;
  int32_t counter;
  std::set<std::string> files;  // the document folder after the merge; empty: not looked at
};

class LibraryMergeTest : public LibraryTest {
 protected:
  std::string CopyPath() const {
    return lib.DataDir() + "甲.sync-conflict-20261216-103000-" + std::string(kDevice) + ".xxk";
  }

  // The base saved; the other machine's tree saved over it and come across as the
  // conflict copy, with its note of that save; ours saved over the base here. The
  // document folder holds the files of either side's documents and no others, as
  // the synchroniser leaves it.
  void TwoMachines(const std::string& base, const std::string& ours, const std::string& theirs, int32_t theirCounter,
                   bool hasBase = true) {
    Plant(base);
    SetCounter(8);
    ASSERT_TRUE(lib.Save(false));
    const std::string baseContent = *Sha256HexOfFile(lib.File());
    std::set<std::string> named;
    const auto bring = [&](TCodeOb& doc) {
      named.insert(FileNamePart(lib.DocFile(doc)));
      if (!FileExists(lib.DocFile(doc))) WriteFile(lib.DocFile(doc), doc.Mc + " content");
    };
    TCodeList other;
    PlantTree(other, theirs, bring);
    other.GetMaxId();
    other.GetAttOb()->ID = theirCounter;
    ASSERT_TRUE(SaveFile(other, CopyPath(), kDefaultProgressMax, false));
    if (hasBase) {
      ASSERT_TRUE(NoteSave(lib.Versions().Folder(), *Sha256HexOfFile(CopyPath()), {baseContent}));
    }
    auto mine = std::make_unique<TCodeList>();
    PlantTree(*mine, ours, bring);
    lib.ReplaceRecords(std::move(mine));
    int32_t counter = 8;
    for (const TCodeOb* doc : DocumentsBelow(&Top())) counter = std::max(counter, doc->ID + 1);
    SetCounter(counter);
    ASSERT_TRUE(lib.Save(false));
    for (const std::string& file : Files())
      if (!named.count(file)) {
        ASSERT_TRUE(DeleteFilePath(lib.Folder() + file));
      }
  }
  void TwoMachines(const std::string& ours, const std::string& theirs, int32_t theirCounter) {
    TwoMachines(kSample, ours, theirs, theirCounter);
  }

  bool Merge() {
    plan_ = PlanMerge(lib, CopyPath());
    std::string why;
    const bool merged = ApplyMerge(lib, plan_, why);
    EXPECT_TRUE(merged) << why;
    return merged;
  }

  std::string Content(const std::string& fileName) const { return ReadFile(lib.Folder() + fileName); }

  MergePlan plan_;
};

const MergeCase kCases[] = {
    {"each side adds its own",
     true,
     LibrarySample::kSample,
     "财务(合同:5 季度.xls:6) 人事 说明:7 档案()",
     "财务(合同:5 季度.xls:6 年报:9) 人事 说明:7 年度()",
     10,
     "财务(合同:5 季度:6 年报:9) 人事 说明:7 档案() 年度()",
     {.added = 2},
     10,
     {"合同_5.doc", "季度_6.xls", "年报_9.doc", "说明_7.doc"}},
    {"both add the same folder",
     true,
     LibrarySample::kSample,
     "财务(合同:5 季度.xls:6) 人事 说明:7 档案()",
     "财务(合同:5 季度.xls:6) 人事 说明:7 档案()",
     8,
     "财务(合同:5 季度:6) 人事 说明:7 档案()",
     {},
     8,
     {}},
    // An empty folder is known by its path alone: renamed, it is deleted and added.
    {"renamed on one side",
     true,
     LibrarySample::kSample,
     "财务(合同:5 季度.xls:6) 人事 说明:7",
     "财务(合同:5 季度.xls:6) 人事部 备忘:7",
     8,
     "财务(合同:5 季度:6) 人事部 备忘:7",
     {.added = 1, .changed = 1, .deleted = 1},
     9,  // 说明_7.doc, left by the rename, went to the bin as a document of its own
     {"合同_5.doc", "季度_6.xls", "备忘_7.doc"}},
    {"renamed differently on both sides",
     true,
     LibrarySample::kSample,
     "财务(合同甲:5 季度.xls:6) 人事 说明:7",
     "财务(合同乙:5 季度.xls:6) 人事 说明:7",
     8,
     "财务(合同甲:5 合同乙 (冲突副本 ABCDEF1):8 季度:6) 人事 说明:7",
     {.keptBoth = 1},
     9,
     {"合同甲_5.doc", "合同乙 (冲突副本 ABCDEF1)_8.doc", "季度_6.xls", "说明_7.doc"}},
    {"moved on one side, deleted on the other",
     true,
     LibrarySample::kSample,
     "财务(合同:5 季度.xls:6 说明:7) 人事",
     "财务(合同:5 季度.xls:6) 人事",
     8,
     "财务(合同:5 季度:6 说明:7) 人事",
     {},
     8,
     {"合同_5.doc", "季度_6.xls", "说明_7.doc"}},
    {"deleted on one side, moved on the other",
     true,
     LibrarySample::kSample,
     "财务(合同:5 季度.xls:6) 人事",
     "财务(合同:5 季度.xls:6) 人事(说明:7)",
     8,
     "财务(合同:5 季度:6) 人事(说明:7)",
     {.added = 1},
     8,
     {"合同_5.doc", "季度_6.xls", "说明_7.doc"}},
    {"a folder deleted on one side holds a change of the other",
     true,
     LibrarySample::kSample,
     "财务(合同:5 季报.xls:6) 人事 说明:7",
     "人事 说明:7",
     8,
     "财务(季报:6) 人事 说明:7",
     {.deleted = 1},
     8,
     {"季报_6.xls", "说明_7.doc"}},
    {"a folder deleted here comes back for what the other side added to it",
     true,
     LibrarySample::kSample,
     "人事 说明:7",
     "财务(合同:5 季度.xls:6 年报:8) 人事 说明:7",
     9,
     "财务(年报:8) 人事 说明:7",
     {.added = 2},
     11,  // 合同_5.doc and 季度_6.xls, still named by the other side, went to the bin as documents
     {"年报_8.doc", "说明_7.doc"}},
    {"deleted on one side only",
     true,
     LibrarySample::kSample,
     "财务(合同:5 季度.xls:6) 人事 说明:7",
     "财务(季度.xls:6) 说明:7",
     8,
     "财务(季度:6) 说明:7",
     {.deleted = 2},
     8,
     {"季度_6.xls", "说明_7.doc"}},
    {"both machines gave one id to two new documents",
     true,
     LibrarySample::kSample,
     "财务(合同:5 季度.xls:6) 人事 说明:7 新:8",
     "财务(合同:5 季度.xls:6) 人事(报告:8) 说明:7",
     9,
     "财务(合同:5 季度:6) 人事(报告:9) 说明:7 新:8",
     {.renumbered = 1},
     10,
     {"合同_5.doc", "季度_6.xls", "说明_7.doc", "新_8.doc", "报告_9.doc"}},
    {"the counter ends above every id",
     true,
     LibrarySample::kSample,
     "财务(合同:5 季度.xls:6) 人事 说明:7",
     "财务(合同:5 季度.xls:6) 人事 说明:7 远:30",
     8,
     "财务(合同:5 季度:6) 人事 说明:7 远:30",
     {.added = 1},
     31,
     {}},
    {"a folder renamed on one side takes what the other added to it",
     true,
     LibrarySample::kSample,
     "财务部(合同:5 季度.xls:6) 人事 说明:7",
     "财务(合同:5 季度.xls:6 年报:8) 人事 说明:7",
     9,
     "财务部(合同:5 季度:6 年报:8) 人事 说明:7",
     {.added = 1},
     9,
     {"合同_5.doc", "季度_6.xls", "年报_8.doc", "说明_7.doc"}},
    {"reordered on one side",
     true,
     LibrarySample::kSample,
     "财务(合同:5 季度.xls:6) 人事 说明:7 新:8",
     "说明:7 财务(季度.xls:6 合同:5) 人事",
     8,
     "说明:7 新:8 财务(季度:6 合同:5) 人事",
     {},
     9,
     {}},
    {"moves into each other give way to ours",
     true,
     "甲(合同:5) 乙(说明:7)",
     "甲(合同:5 乙(说明:7))",
     "乙(说明:7 甲(合同:5))",
     8,
     "甲(合同:5 乙(说明:7))",
     {},
     8,
     {"合同_5.doc", "说明_7.doc"}},
    {"no base: matched by ids and names, nothing deleted",
     false,
     LibrarySample::kSample,
     "财务(合同:5 季度.xls:6) 说明:7",
     "财务(合同:5 报告:8) 人事 备忘:7",
     9,
     "财务(合同:5 季度:6 报告:8) 人事 说明:7 备忘 (冲突副本 ABCDEF1):9",
     {.added = 2, .keptBoth = 1},
     10,
     {"合同_5.doc", "季度_6.xls", "报告_8.doc", "说明_7.doc", "备忘 (冲突副本 ABCDEF1)_9.doc"}},
};

class MergeCaseTest : public LibraryMergeTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeCaseTest, RecordsFilesAndCounterComeOutSoundAndOneUndoPutsThemBack) {
  const MergeCase& c = GetParam();
  TwoMachines(c.base, c.ours, c.theirs, c.theirCounter, c.hasBase);
  const std::string before = Tree();
  const int32_t counterBefore = lib.Counter();
  const std::set<std::string> filesBefore = Files();
  const std::string copy = ReadFile(CopyPath());

  ASSERT_TRUE(Merge());
  EXPECT_EQ(plan_.HasBase(), c.hasBase);
  EXPECT_EQ(Tree(), c.merged);
  EXPECT_EQ(plan_.counts, c.counts) << ::testing::PrintToString(plan_.lines);
  EXPECT_EQ(lib.Counter(), c.counter);
  if (!c.files.empty()) {
    EXPECT_EQ(Files(), c.files);
  }
  const CheckReport report = CheckLibrary(lib);
  EXPECT_TRUE(report.Sound()) << report.missing.size() << " missing, " << report.orphans.size() << " orphans";
  // The copy is the newest version of the library file, and gone.
  EXPECT_EQ(lib.Versions().Versions(kLibraryVersionId).front().sha256, Sha256Hex(copy));
  EXPECT_FALSE(FileExists(CopyPath()));
  EXPECT_TRUE(lib.Modified());

  lib.Steps().Undo(lib);
  EXPECT_EQ(Tree(), before);
  EXPECT_EQ(Files(), filesBefore);
  EXPECT_EQ(ReadFile(CopyPath()), copy);
  EXPECT_EQ(lib.Counter(), counterBefore);
  EXPECT_TRUE(lib.MergedFrom().empty());

  lib.Steps().Redo(lib);
  EXPECT_EQ(Tree(), c.merged);
  EXPECT_TRUE(CheckLibrary(lib).Sound());
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeCaseTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  for (const char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

TEST_F(LibraryMergeTest, TheCopiesLinesTellWhatTheMergeDoesBeforeItIsDone) {
  TwoMachines("财务(合同甲:5 季度.xls:6) 人事 说明:7", "财务(合同乙:5 季度.xls:6) 说明:7", 8);
  const MergePlan plan = PlanMerge(lib, CopyPath());
  EXPECT_EQ(plan.host, kDevice);
  EXPECT_EQ(plan.lines, (std::vector<std::string>{"两边都改了「合同甲」：对方的另存为「合同乙 (冲突副本 ABCDEF1)」",
                                                  "删除「人事」"}));
  EXPECT_EQ(Tree(), "财务(合同甲:5 季度:6) 人事 说明:7");
  EXPECT_TRUE(FileExists(CopyPath()));
  EXPECT_FALSE(lib.Steps().CanUndo());
}

TEST_F(LibraryMergeTest, ADocumentDeletedHereComesBackFromTheBinWhenTheOtherSideMovedIt) {
  TwoMachines("财务(合同:5 季度.xls:6) 人事 说明:7", "财务(合同:5 季度.xls:6) 人事(说明:7)", 8);
  DeleteNode(lib, Top(), 2);
  ASSERT_FALSE(FileExists(lib.Folder() + "说明_7.doc"));
  ASSERT_TRUE(Merge());
  EXPECT_EQ(Tree(), "财务(合同:5 季度:6) 人事(说明:7)");
  EXPECT_EQ(Content("说明_7.doc"), "说明 content");
  EXPECT_TRUE(CheckLibrary(lib).Sound());
  EXPECT_EQ(ListBin(lib).size(), 1u);  // the deletion's item keeps its copy
}

TEST_F(LibraryMergeTest, ARenumberedDocumentKeepsItsFileContentAndItsOwnHistory) {
  TwoMachines("财务(合同:5 季度.xls:6) 人事 说明:7 新:8", "财务(合同:5 季度.xls:6) 人事 说明:7 报告:8", 9);
  WriteFile(lib.Folder() + "报告_8.doc", "their report");
  ASSERT_EQ(lib.Versions().Capture(8, lib.Folder() + "新_8.doc", VersionSource::Sweep), VersionStore::Captured::New);
  ASSERT_EQ(lib.Versions().Capture(8, lib.Folder() + "报告_8.doc", VersionSource::Sweep), VersionStore::Captured::New);
  ASSERT_TRUE(Merge());
  EXPECT_EQ(Tree(), "财务(合同:5 季度:6) 人事 说明:7 新:8 报告:9");
  EXPECT_EQ(Content("报告_9.doc"), "their report");
  const std::vector<Version> history = lib.Versions().Versions(9);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].file, "报告_8.doc");
}

TEST_F(LibraryMergeTest, ALaterCopyFromTheOtherSideMergesFromTheCopyTakenIn) {
  TwoMachines("财务(合同:5 季度.xls:6) 人事 说明:7", "财务(合同:5 季度.xls:6) 人事 备忘:7", 8);
  ASSERT_TRUE(Merge());
  ASSERT_TRUE(lib.Save(false));
  const std::string first = plan_.copyContent;
  // The other machine went on from its copy: 人事 deleted there. Had the base been
  // the first one, 说明 would come back as a change of theirs.
  TCodeList other;
  PlantTree(other, "财务(合同:5 季度.xls:6) 备忘:7");
  ASSERT_TRUE(SaveFile(other, CopyPath(), kDefaultProgressMax, false));
  ASSERT_TRUE(NoteSave(lib.Versions().Folder(), *Sha256HexOfFile(CopyPath()), {first}));
  ASSERT_TRUE(Merge());
  EXPECT_TRUE(plan_.HasBase());
  EXPECT_EQ(Tree(), "财务(合同:5 季度:6) 备忘:7");
  EXPECT_EQ(plan_.counts, MergeCounts{.deleted = 1});
}

TEST_F(LibraryMergeTest, KeepingTheLibraryKeepsTheCopyAsAVersionAndItsChangesOut) {
  TwoMachines("财务(合同:5 季度.xls:6) 人力 说明:7", "财务(合同:5 季度.xls:6) 备忘:7", 8);
  const std::string copy = ReadFile(CopyPath());
  const MergePlan plan = PlanMerge(lib, CopyPath());
  std::string why;
  ASSERT_TRUE(KeepCurrent(lib, plan, why)) << why;
  EXPECT_EQ(Tree(), "财务(合同:5 季度:6) 人力 说明:7");
  EXPECT_FALSE(lib.Modified());
  EXPECT_FALSE(FileExists(CopyPath()));
  const Version kept = lib.Versions().Versions(kLibraryVersionId).front();
  EXPECT_EQ(kept.sha256, Sha256Hex(copy));
  EXPECT_EQ(kept.label, "冲突副本 ABCDEF1");
  // The same copy again has nothing left to bring.
  WriteFile(CopyPath(), copy);
  const MergePlan again = PlanMerge(lib, CopyPath());
  EXPECT_TRUE(again.HasBase());
  EXPECT_EQ(again.counts, MergeCounts{}) << ::testing::PrintToString(again.lines);
}

TEST_F(LibraryMergeTest, NothingChangesWhenTheCopyCannotBeReadOrTheLibraryIsReadOnly) {
  TwoMachines("财务(合同:5 季度.xls:6) 人事 说明:7", "财务(合同:5 季度.xls:6) 人事", 8);
  const std::string tree = Tree();
  lib.SetReadOnly(true);
  MergePlan plan = PlanMerge(lib, CopyPath());
  std::string why;
  EXPECT_FALSE(ApplyMerge(lib, plan, why));
  EXPECT_FALSE(why.empty());
  lib.SetReadOnly(false);
  WriteFile(CopyPath(), "not a library");
  plan = PlanMerge(lib, CopyPath());
  EXPECT_FALSE(plan.Readable());
  EXPECT_FALSE(ApplyMerge(lib, plan, why));
  EXPECT_EQ(Tree(), tree);
  EXPECT_TRUE(FileExists(CopyPath()));
  EXPECT_FALSE(lib.Steps().CanUndo());
}

TEST(ConflictCopyDevice, IsTheDeviceTheSynchronisersNameGives) {
  for (const auto& [file, device] : std::vector<std::pair<std::string, std::string>>{
           {"/data/甲.sync-conflict-20261216-103000-ABCDEF1.xxk", "ABCDEF1"},
           {"甲.v2.sync-conflict-20261216-103000-XYZ2345.xxk", "XYZ2345"},
           {"甲 (conflicted copy 2026-12-16 103000).xxk", "其他设备"},
           {"甲 副本.xxk", "其他设备"},
           {"甲.sync-conflict-20261216.xxk", "其他设备"},
       })
    EXPECT_EQ(ConflictCopyDevice(file), device) << file;
}

TEST(SaveLineage, TheNearestCommonSaveIsFoundThroughMergesAndCutLinesAreIgnored) {
  TempDir dir;
  const auto hash = [](const char* name) { return Sha256Hex(name); };
  // a ← b ← c (ours); a ← d ← e (theirs), e also merged c.
  ASSERT_TRUE(NoteSave(dir.Root(), hash("b"), {hash("a")}));
  ASSERT_TRUE(NoteSave(dir.Root(), hash("c"), {hash("b")}));
  ASSERT_TRUE(NoteSave(dir.Root(), hash("d"), {hash("a")}));
  ASSERT_TRUE(NoteSave(dir.Root(), hash("e"), {hash("d"), hash("c")}));
  // Another machine's notes: one line with a broken hash, one cut short.
  WriteFile(dir.Path("saves/other.txt"), hash("f") + " " + hash("c").substr(1) + "\n" + hash("g") + " " + hash("c"));
  const SaveLineage lineage(dir.Root());
  const auto any = [](const std::string&) { return true; };
  EXPECT_EQ(lineage.NearestCommon(hash("c"), hash("d"), any), hash("a"));
  EXPECT_EQ(lineage.NearestCommon(hash("c"), hash("e"), any), hash("c"));
  EXPECT_EQ(lineage.NearestCommon(hash("f"), hash("c"), any), std::nullopt);
  EXPECT_EQ(lineage.NearestCommon(hash("g"), hash("c"), any), std::nullopt);
  // A save that cannot be read gives way to an older one both share.
  EXPECT_EQ(lineage.NearestCommon(hash("c"), hash("d"), [&](const std::string& h) { return h != hash("a"); }),
            std::nullopt);
  EXPECT_EQ(lineage.NearestCommon(hash("e"), hash("c"), [&](const std::string& h) { return h != hash("c"); }),
            hash("b"));
  EXPECT_EQ(lineage.Ancestors(hash("e")).front(), hash("e"));
  // A copy x of c set aside for c itself: the two descend from each other, and the
  // one nearest the copy's line is taken.
  ASSERT_TRUE(NoteSave(dir.Root(), hash("x"), {hash("c")}));
  ASSERT_TRUE(NoteSave(dir.Root(), hash("c"), {hash("x")}));
  EXPECT_EQ(SaveLineage(dir.Root()).NearestCommon(hash("c"), hash("x"), any), hash("x"));
}

}  // namespace
