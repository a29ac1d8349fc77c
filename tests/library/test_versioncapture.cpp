// When the library's documents take versions: before they open, when a file is
// noticed changed, in a sweep, before the core writes over one, at each save of the
// library file; histories follow copies that get new ids; a read-only library
// captures nothing; a restore puts a version back and reads it back.
#include "library/changes.h"
#include "library/check.h"
#include "library/nodeops.h"
#include "library/recyclebin.h"
#include "library/transfer.h"
#include "library/versioncapture.h"
#include "libraryfixture.h"
#include "platform/fsops.h"

namespace {

constexpr int64_t kNow = 1773576000;  // 2026-03-15 12:00 UTC

using Sources = std::vector<VersionSource>;

class VersionCaptureTest : public LibraryTest {
 protected:
  void SetUp() override {
    lib.SetVersionClock([this] { return now_; });
    MakeSample();
  }
  TCodeOb& Contract() { return Rec("财务", "合同"); }
  std::string ContractFile() { return lib.DocFile(Contract()); }
  // The source of each version of the document, the newest first.
  Sources SourcesOf(int32_t id) {
    Sources sources;
    for (const Version& v : lib.Versions().Versions(id)) sources.push_back(v.source);
    return sources;
  }
  static std::vector<std::string> Names(const std::vector<const TCodeOb*>& records) {
    std::vector<std::string> names;
    for (const TCodeOb* record : records) names.push_back(record->Mc);
    return names;
  }
  bool HasHistoryFolder() const { return FolderExists(lib.Folder() + kVersionFolderName); }

  int64_t now_ = kNow;
};

TEST_F(VersionCaptureTest, OpeningCapturesOnlyContentThatIsNotTheNewestVersion) {
  CaptureBeforeOpen(lib, Contract());
  CaptureBeforeOpen(lib, Contract());
  EXPECT_EQ(SourcesOf(5), Sources{VersionSource::Open});
  WriteFile(ContractFile(), "edited elsewhere");
  now_ += 60;
  CaptureBeforeOpen(lib, Contract());
  const std::vector<Version> versions = lib.Versions().Versions(5);
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[0].time, kNow + 60);
  EXPECT_EQ(versions[0].file, "合同_5.doc");
  EXPECT_EQ(lib.Versions().Read(5, 1), "合同 content");
  EXPECT_EQ(lib.Versions().Read(5, 2), "edited elsewhere");
}

TEST_F(VersionCaptureTest, ASweepCapturesWhatChangedSinceItsLastLook) {
  EXPECT_EQ(Names(SweepVersions(lib)), (std::vector<std::string>{"合同", "季度", "说明"}));
  EXPECT_TRUE(SweepVersions(lib).empty());
  WriteFile(lib.DocFile(Rec("说明")), "a longer text than before");
  EXPECT_EQ(Names(SweepVersions(lib)), std::vector<std::string>{"说明"});
  EXPECT_EQ(SourcesOf(7), (Sources{VersionSource::Sweep, VersionSource::Sweep}));
  // A document without its file is passed over, and so are files no document names:
  // one of no record's id, one of a document's id under another name.
  std::filesystem::remove(lib.DocFile(Rec("说明")));
  WriteFile(lib.Folder() + "其他_99.doc", "no record");
  WriteFile(lib.Folder() + "别名_5.doc", "not 合同's file");
  EXPECT_TRUE(SweepVersions(lib).empty());
  EXPECT_TRUE(lib.Versions().Versions(99).empty());
  EXPECT_EQ(SourcesOf(5), Sources{VersionSource::Sweep});
  // The stray file of 合同's id does not hide a change of 合同's own.
  WriteFile(ContractFile(), "合同 changed");
  EXPECT_EQ(Names(SweepVersions(lib)), std::vector<std::string>{"合同"});
}

TEST_F(VersionCaptureTest, AChangedFileCountsOnlyWhenItIsADocumentsFile) {
  WriteFile(lib.Folder() + "其他_99.doc", "no record");
  WriteFile(lib.Folder() + "别名_5.doc", "the id of 合同, another name");
  const struct {
    std::string file;
    int32_t id;  // 0: no document's
  } rows[] = {
      {"合同_5.doc", 5},         {"其他_99.doc", 0},  {"别名_5.doc", 0},
      {".~lock.合同_5.doc#", 0}, {"~$合同_5.doc", 0}, {"甲.xxk", 0},
  };
  for (const auto& row : rows) {
    const std::optional<SweepItem> item = ChangedDocumentFile(lib, row.file);
    EXPECT_EQ(item ? item->id : 0, row.id) << row.file;
    if (item) {
      EXPECT_EQ(item->file, ContractFile());
    }
  }
}

TEST(LockFileTest, ALockFileStandsForItsDocument) {
  const std::vector<std::string> files = {"合同_5.docx", "合同报告_12.docx", "Report2025_7.doc", "b_8.doc", "ab_8.doc"};
  const struct {
    const char* lock;
    const char* document;
  } rows[] = {
      {".~lock.合同_5.docx#", "合同_5.docx"},    // LibreOffice
      {"~$合同_5.docx", "合同_5.docx"},          // MS Office, a short name whole
      {"~$同报告_12.docx", "合同报告_12.docx"},  // Word: a long name's first character left out
      {"~$报告_12.docx", "合同报告_12.docx"},    // or two of them
      {"~$port2025_7.doc", "Report2025_7.doc"},  //
      {"~$b_8.doc", "b_8.doc"},                  // the whole name first
      {"~$告_12.docx", "~$告_12.docx"},          // three left out: no document's
      {"~$其他.docx", "~$其他.docx"},            // no file of the folder
      {"合同_5.docx", "合同_5.docx"},            // no lock file
      {".~lock.x", ".~lock.x"},
  };
  for (const auto& row : rows) EXPECT_EQ(DocumentOfLockFile(row.lock, files), row.document) << row.lock;
}

TEST_F(VersionCaptureTest, EachSaveKeepsTheLibraryFileItReplaces) {
  ASSERT_TRUE(lib.Save(false));
  EXPECT_TRUE(lib.Versions().Versions(kLibraryVersionId).empty());  // there was no file before
  const std::string first = ReadFile(lib.File());
  RenameNode(lib, Rec("人事"), "人力");
  ASSERT_TRUE(lib.Save(false));
  ASSERT_TRUE(lib.Save(false));  // the same file again: no new version
  const std::vector<Version> versions = lib.Versions().Versions(kLibraryVersionId);
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[1].source, VersionSource::Save);
  EXPECT_EQ(versions[1].file, "甲.xxk");
  EXPECT_EQ(lib.Versions().Read(kLibraryVersionId, 1), first);
  EXPECT_NE(lib.Versions().Read(kLibraryVersionId, 2), first);
}

TEST_F(VersionCaptureTest, APastedCopyStartsWithItsOriginalsHistory) {
  CaptureBeforeOpen(lib, Contract());
  WriteFile(ContractFile(), "second");
  CaptureBeforeOpen(lib, Contract());
  Clipboard clip;
  CopyToClipboard(clip, lib, Rec("财务"));
  ASSERT_NE(Paste(lib, clip, Top(), -1), nullptr);
  EXPECT_EQ(Tree(), "财务(合同:5 季度:6) 人事 说明:7 财务(合同:8 季度:9)");
  EXPECT_EQ(lib.Versions().Versions(8), lib.Versions().Versions(5));
  EXPECT_TRUE(lib.Versions().Versions(9).empty());  // 季度 had none
  // Undone, the copy's id may be handed out again: its history goes with the copy.
  lib.Steps().Undo(lib);
  EXPECT_TRUE(lib.Versions().Versions(8).empty());
  lib.Steps().Redo(lib);
  EXPECT_EQ(lib.Versions().Versions(8), lib.Versions().Versions(5));
}

TEST_F(VersionCaptureTest, ACopyFromAnotherLibraryBringsItsHistoryAlong) {
  Library other("乙", folders.DataDir(), nullptr);
  other.SetVersionClock([this] { return now_; });
  TCodeOb& drawing = AddDoc(other.Records(), "图纸", DtDoc, 3, false);
  WriteFile(other.DocFile(drawing), "初稿");
  CaptureBeforeOpen(other, drawing);
  WriteFile(other.DocFile(drawing), "定稿");
  CaptureBeforeOpen(other, drawing);
  ASSERT_NE(CopyFromLibrary(lib, other, &drawing, Top()), nullptr);
  EXPECT_EQ(Tree(), "财务(合同:5 季度:6) 人事 说明:7 图纸:8");
  EXPECT_EQ(lib.Versions().Versions(8), other.Versions().Versions(3));
  // The copy's history is this library's own: the other one's may go.
  std::filesystem::remove_all(other.Folder());
  EXPECT_EQ(lib.Versions().Read(8, 1), "初稿");
  EXPECT_TRUE(lib.Versions().Check().empty());
  lib.Steps().Undo(lib);
  EXPECT_TRUE(lib.Versions().Versions(8).empty());
}

TEST_F(VersionCaptureTest, ADocumentRestoredFromTheBinUnderANewIdKeepsItsHistory) {
  CaptureBeforeOpen(lib, Rec("说明"));
  DeleteNode(lib, Top(), 2);
  AddDoc(Top(), "说明", DtDoc, 7);  // its id and file name taken meanwhile
  ASSERT_NE(RestoreFromBin(lib, ListBin(lib).front().id), nullptr);
  EXPECT_EQ(Tree(), "财务(合同:5 季度:6) 人事 说明:7 说明:8");
  EXPECT_EQ(SourcesOf(8), Sources{VersionSource::Open});
  EXPECT_EQ(lib.Versions().Read(8, 1), "说明 content");
}

TEST_F(VersionCaptureTest, TheCoreKeepsWhatItWritesOver) {
  const std::string other = Outside("新.doc", "replacement");
  ASSERT_TRUE(CopyFileIn(lib, other, ContractFile()));
  EXPECT_EQ(ReadFile(ContractFile()), "replacement");
  EXPECT_EQ(SourcesOf(5), Sources{VersionSource::Restore});
  EXPECT_EQ(lib.Versions().Read(5, 1), "合同 content");
}

TEST_F(VersionCaptureTest, ARestorePutsTheVersionBackAndKeepsThePresent) {
  CaptureBeforeOpen(lib, Contract());
  WriteFile(ContractFile(), "unsaved present");
  std::string why;
  ASSERT_TRUE(RestoreVersion(lib, 5, 1, why)) << why;
  EXPECT_EQ(ReadFile(ContractFile()), "合同 content");
  EXPECT_EQ(SourcesOf(5), (Sources{VersionSource::Restore, VersionSource::Open}));
  EXPECT_EQ(lib.Versions().Read(5, 2), "unsaved present");

  const struct { int32_t id, k; } unknown[] = {{5, 9}, {99, 1}, {kLibraryVersionId, 1}};
  for (const auto& row : unknown) {
    EXPECT_FALSE(RestoreVersion(lib, row.id, row.k, why)) << row.id << " " << row.k;
    EXPECT_FALSE(why.empty());
  }
  EXPECT_EQ(ReadFile(ContractFile()), "合同 content");
}

// A history is kept by id: of two documents carrying one, it is the first's, and a
// restore writes into the first's file alone.
TEST_F(VersionCaptureTest, TheHistoryOfAnIdSharedByTwoDocumentsIsTheFirsts) {
  const TCodeOb& other = AddDoc(Top(), "副本", DtDoc, 5);
  EXPECT_EQ(VersionedDocument(lib, 5), &Contract());
  CaptureBeforeOpen(lib, Contract());
  WriteFile(ContractFile(), "edited");
  std::string why;
  ASSERT_TRUE(RestoreVersion(lib, 5, 1, why)) << why;
  EXPECT_EQ(ReadFile(ContractFile()), "合同 content");
  EXPECT_EQ(ReadFile(lib.DocFile(other)), "副本 content");
}

// The check reads the history too: a damaged version is told, and the library
// stays sound.
TEST_F(VersionCaptureTest, TheCheckTellsADamagedVersionWithoutFailingTheLibrary) {
  CaptureBeforeOpen(lib, Contract());
  EXPECT_TRUE(CheckLibrary(lib).versionsDamaged.empty());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(lib.Folder() + ".版本/objects"))
    if (entry.is_regular_file()) WriteFile(entry.path().string(), "damaged");
  const CheckReport report = CheckLibrary(lib);
  EXPECT_EQ(report.versionsDamaged, (std::vector<VersionRef>{{5, 1}}));
  EXPECT_TRUE(report.Sound());
}

TEST_F(VersionCaptureTest, AReadOnlyLibraryCapturesNothing) {
  lib.SetReadOnly(true);
  CaptureBeforeOpen(lib, Contract());
  EXPECT_TRUE(SweepVersions(lib).empty());
  EXPECT_EQ(ChangedDocumentFile(lib, "合同_5.doc"), std::nullopt);
  std::string why;
  EXPECT_FALSE(RestoreVersion(lib, 5, 1, why));
  EXPECT_FALSE(HasHistoryFolder());
}

}  // namespace
