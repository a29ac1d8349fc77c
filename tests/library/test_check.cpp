// The check of a library against its document folder and the repair of what it
// finds, on small libraries drifted on purpose: each is saved, checked from its
// file, repaired, and repaired again without change.
#include <zlib.h>

#include <climits>
#include <filesystem>
#include <functional>

#include "library/check.h"
#include "library/docfiles.h"
#include "library/nodeops.h"
#include "library/repair.h"
#include "libraryfixture.h"
#include "platform/fsops.h"
#include "platform/text.h"
#include "recordmirror.h"
#include "store/storefile.h"

namespace {

namespace fs = std::filesystem;

// An entry in one word, each part only when it applies: folder/name:id=file.
std::string EntryPicture(const CheckEntry& entry) {
  std::string out;
  if (entry.folder) out += *entry.folder + "/";
  if (entry.name) out += *entry.name;
  if (entry.id) out += ":" + std::to_string(*entry.id);
  if (!entry.file.empty()) out += "=" + entry.file;
  return out;
}

// The findings of a report in one line, each kind only when it found something.
std::string ReportPicture(const CheckReport& report) {
  std::string out;
  const auto add = [&out](const std::string& part) { out += (out.empty() ? "" : " ") + part; };
  const auto list = [&add, &report](const char* kind, const auto& entries) {
    if (entries.empty()) return;
    std::string part = std::string(kind) + "[";
    for (size_t i = 0; i < entries.size(); ++i) part += (i ? " " : "") + EntryPicture(report.Entry(entries[i]));
    add(part + "]");
  };
  list("missing", report.missing);
  list("orphans", report.orphans);
  list("dup", report.duplicateIds);
  list("shared", report.sharedFiles);
  if (report.counterBehind) add("counter");
  if (report.counterOutOfRange) add("counter-range");
  list("bad", report.badNames);
  if (report.damaged)
    add("damaged(" + std::to_string(report.damaged->recordsRead) + "@" + std::to_string(report.damaged->atByte) + ")");
  return out;
}

// The library "甲" of a sample as its file holds it, read as the check reads it,
// with its report, which points into it.
struct Checked {
  std::unique_ptr<Library> lib;
  CheckReport report;
};
Checked CheckFile(const LibrarySample& s) {
  LibraryRead read = ReadLibraryTolerant("甲", s.folders.DataDir());
  EXPECT_NE(read.lib, nullptr);
  if (!read.lib) return {};
  CheckReport report = CheckLibrary(*read.lib, read.damagedAt);
  return {std::move(read.lib), std::move(report)};
}

// The files the repairs kept beside the library file.
std::vector<std::string> KeptFiles(const LibrarySample& s) {
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(s.folders.DataDir())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("甲.xxk.before-repair-", 0) == 0) kept.push_back(entry.path().string());
  }
  return kept;
}

struct Reloaded {
  std::string tree;
  int32_t counter = 0;
};

Reloaded Reload(const LibrarySample& s) {
  std::unique_ptr<Library> lib = Library::Load("甲", s.folders.DataDir(), false);
  EXPECT_NE(lib, nullptr);
  if (!lib) return {};
  return {TreeOf(lib->Records()), lib->Counter()};
}

// What a repair of the file leaves.
struct Expected {
  bool repaired;  // whether the repair wrote the library
  std::string tree;
  int32_t counter;
  std::set<std::string> files;
  std::string reportAfter;
};

// Repairs the file and checks the library afterwards, the file as it was kept
// beside it, and that a second repair changes nothing.
void RepairAndExpect(LibrarySample& s, const Expected& want) {
  const std::string before = ReadFile(s.lib.File());
  std::string kept;
  EXPECT_EQ(RepairLibraryFile("甲", s.folders.DataDir(), nullptr, &kept),
            want.repaired ? RepairOutcome::Repaired : RepairOutcome::NothingToRepair);
  const Reloaded after = Reload(s);
  EXPECT_EQ(after.tree, want.tree);
  EXPECT_EQ(after.counter, want.counter);
  EXPECT_EQ(s.Files(), want.files);
  EXPECT_EQ(ReportPicture(CheckFile(s).report), want.reportAfter);
  const std::vector<std::string> keptFiles = KeptFiles(s);
  ASSERT_EQ(keptFiles.size(), want.repaired ? 1u : 0u);
  if (want.repaired) {
    EXPECT_EQ(keptFiles[0], kept);
    EXPECT_EQ(ReadFile(kept), before);
  }

  const std::string repairedBytes = ReadFile(s.lib.File());
  EXPECT_EQ(RepairLibraryFile("甲", s.folders.DataDir()), RepairOutcome::NothingToRepair);
  EXPECT_EQ(ReadFile(s.lib.File()), repairedBytes);
  EXPECT_EQ(s.Files(), want.files);
  EXPECT_EQ(KeptFiles(s).size(), keptFiles.size());
}

const char* const kSampleTree = "财务(合同:5 季度:6) 人事 说明:7";
const std::set<std::string> kSampleFiles = {"合同_5.doc", "季度_6.xls", "说明_7.doc"};

std::set<std::string> SampleFilesAnd(std::initializer_list<std::string> more) {
  std::set<std::string> files = kSampleFiles;
  files.insert(more);
  return files;
}

TEST(CheckAndRepair, EachKindOfDriftIsFoundAndMended) {
  const std::string longName(250, 'x');  // too long for "_4.xls" after it
  struct Drift {
    const char* what;
    std::function<void(LibrarySample&)> make;  // on the sample, before it is saved
    int64_t records;
    std::string report;
    Expected after;
  };
  const Drift drifts[] = {
      {"nothing wrong", [](LibrarySample&) {}, 5, "", {false, kSampleTree, 8, kSampleFiles, ""}},
      {"a file removed by hand",
       [](LibrarySample& s) { EXPECT_TRUE(DeleteFilePath(s.DocPath("合同", 5, DtDoc))); },
       5,
       "missing[财务/合同:5=合同_5.doc]",
       // Kept and listed: nothing to mend.
       {false, kSampleTree, 8, {"季度_6.xls", "说明_7.doc"}, "missing[财务/合同:5=合同_5.doc]"}},
      {"files copied into the folder",
       [](LibrarySample& s) {
         const std::string folder = s.lib.Folder();
         WriteFile(folder + "报告_12.doc", "report");
         WriteFile(folder + "扫描.docx", "scan");
         WriteFile(folder + "notes.txt", "notes");
         // Neither hidden entries, folders, nor the recycle bin hold orphans.
         WriteFile(folder + ".hidden", "hidden");
         WriteFile(folder + "子/x_1.doc", "below");
         WriteFile(s.lib.BinFolder() + "item/files/旧_3.doc", "deleted");
         // Nor the history of the documents.
         EXPECT_EQ(s.lib.Versions().Capture(5, s.DocPath("合同", 5, DtDoc), VersionSource::Open),
                   VersionStore::Captured::New);
         WriteFile(folder + kVersionFolderName + "/旧_4.doc", "kept aside");
         // Nor a synchroniser's conflict copy of a document: it goes into the history.
         WriteFile(folder + "合同_5.sync-conflict-20261216-103000-ABCDEF1.doc", "theirs");
       },
       5,
       "orphans[=notes.txt =扫描.docx 报告:12=报告_12.doc]",
       // A file already named by the rule keeps its id; the counter goes above it.
       // Every file keeps its extension.
       {true, std::string(kSampleTree) + " 找回的文档(notes:13 扫描:14 报告:12)", 15,
        SampleFilesAnd({"notes_13.txt", "扫描_14.docx", "报告_12.doc", ".hidden",
                        "合同_5.sync-conflict-20261216-103000-ABCDEF1.doc"}),
        ""}},
      {"files of other kinds named by the rule",
       [](LibrarySample& s) {
         const std::string folder = s.lib.Folder();
         WriteFile(folder + "扫描_20.pdf", "scan");
         WriteFile(folder + "图_21", "picture");
         WriteFile(folder + "表_22.xlsx", "sheet");
       },
       5,
       "orphans[图:21=图_21 扫描:20=扫描_20.pdf 表:22=表_22.xlsx]",
       {true, std::string(kSampleTree) + " 找回的文档(图:21 扫描:20 表:22)", 23,
        SampleFilesAnd({"扫描_20.pdf", "图_21", "表_22.xlsx"}), ""}},
      {"file names that are not UTF-8",
       [](LibrarySample& s) {
         const std::string folder = s.lib.Folder();
         WriteFile(folder + "\xBA\xCF\xCD\xAC_20.doc", "gbk");  // 合同_20.doc as code page 936 writes it
         WriteFile(folder + "扫描\xFF.pdf", "scan");            // no code page reads it
         // 报告_21.xls in code page 936 and in UTF-8: the id goes to the file so named.
         WriteFile(folder + "\xB1\xA8\xB8\xE6_21.xls", "gbk sheet");
         WriteFile(folder + "报告_21.xls", "sheet");
       },
       5,
       "orphans[\xB1\xA8\xB8\xE6:21=\xB1\xA8\xB8\xE6_21.xls \xBA\xCF\xCD\xAC:20=\xBA\xCF\xCD\xAC_20.doc "
       "=扫描\xFF.pdf 报告:21=报告_21.xls]",
       // Each named as text a library file keeps, its file renamed to match.
       {true, std::string(kSampleTree) + " 找回的文档(报告:22 合同:20 扫描\uFFFD:23 报告:21)", 24,
        SampleFilesAnd({"报告_22.xls", "合同_20.doc", "报告_21.xls", "扫描\uFFFD_23.pdf"}), ""}},
      {"a document of another kind whose file is gone",
       [](LibrarySample& s) { s.AddDocFile(s.Top(), "扫描.pdf", 3, false); },
       6,
       "missing[/扫描:3=扫描_3.pdf]",
       {false, std::string(kSampleTree) + " 扫描:3", 8, kSampleFiles, "missing[/扫描:3=扫描_3.pdf]"}},
      {"an id used twice",
       [](LibrarySample& s) { s.AddDoc(s.Top(), "报告", DtDoc, 5); },
       6,
       "dup[财务/合同:5=合同_5.doc /报告:5=报告_5.doc]",
       {true, std::string(kSampleTree) + " 报告:8", 9, SampleFilesAnd({"报告_8.doc"}), ""}},
      {"two records naming one file",
       [](LibrarySample& s) { s.AddDoc(s.Top(), "合同", DtDoc, 5, false); },
       6,
       "shared[财务/合同:5=合同_5.doc /合同:5=合同_5.doc]",
       {true, std::string(kSampleTree) + " 合同:8", 9, SampleFilesAnd({"合同_8.doc"}), ""}},
      {"an id used twice and shared",
       [](LibrarySample& s) {
         s.AddDoc(s.Top(), "合同", DtDoc, 5, false);
         s.AddDoc(s.Top(), "合同", DtXls, 5);
       },
       7,
       "dup[财务/合同:5=合同_5.doc /合同:5=合同_5.doc /合同:5=合同_5.xls] "
       "shared[财务/合同:5=合同_5.doc /合同:5=合同_5.doc]",
       {true, std::string(kSampleTree) + " 合同:8 合同:9", 10, SampleFilesAnd({"合同_8.doc", "合同_9.xls"}), ""}},
      {"a counter behind the ids",
       [](LibrarySample& s) { s.SetCounter(6); },
       5,
       "counter",
       {true, kSampleTree, 8, kSampleFiles, ""}},
      {"a counter at 0 before any document",
       [](LibrarySample& s) { s.SetCounter(0); },
       5,
       "counter",
       {true, kSampleTree, 8, kSampleFiles, ""}},
      // Ids at the end of the range are given new ones from the counter, and a counter
      // there comes back: nothing wraps.
      {"an orphan at the last id",
       [](LibrarySample& s) { WriteFile(s.lib.Folder() + "扫描_2147483647.pdf", "scan"); },
       5,
       "orphans[扫描:2147483647=扫描_2147483647.pdf]",
       {true, std::string(kSampleTree) + " 找回的文档(扫描:8)", 9, SampleFilesAnd({"扫描_8.pdf"}), ""}},
      {"documents at the last id, two of them sharing a file",
       [](LibrarySample& s) {
         s.AddDoc(s.Top(), "报告", DtDoc, INT32_MAX);
         s.AddDoc(s.Top(), "报告", DtDoc, INT32_MAX, false);
         s.AddDoc(s.Top(), "表", DtXls, INT32_MAX);
       },
       8,
       "dup[/报告:2147483647=报告_2147483647.doc /报告:2147483647=报告_2147483647.doc "
       "/表:2147483647=表_2147483647.xls] "
       "shared[/报告:2147483647=报告_2147483647.doc /报告:2147483647=报告_2147483647.doc] counter",
       {true, std::string(kSampleTree) + " 报告:8 报告:9 表:10", 11,
        SampleFilesAnd({"报告_8.doc", "报告_9.doc", "表_10.xls"}), ""}},
      {"a counter near the top and ids used twice",
       [](LibrarySample& s) {
         s.SetCounter(INT32_MAX);
         s.AddDoc(s.Top(), "报告", DtDoc, 5);
         s.AddDoc(s.Top(), "备注", DtDoc, 7);
       },
       7,
       "dup[财务/合同:5=合同_5.doc /说明:7=说明_7.doc /报告:5=报告_5.doc /备注:7=备注_7.doc] counter-range",
       {true, std::string(kSampleTree) + " 报告:8 备注:9", 10, SampleFilesAnd({"报告_8.doc", "备注_9.doc"}), ""}},
      {"a counter that wrapped",
       [](LibrarySample& s) { s.SetCounter(INT32_MIN); },
       5,
       "counter counter-range",
       {true, kSampleTree, 8, kSampleFiles, ""}},
      {"names that cannot be file names",
       [&longName](LibrarySample& s) {
         s.AddDoc(s.Top(), "甲/乙", DtDoc, 3, false);
         s.AddDoc(s.Top(), longName, DtXls, 4, false);
         s.AddFolder(s.Top(), "丙/丁");
       },
       8,
       "bad[/甲/乙:3 /" + longName + ":4 /丙/丁]",
       {false, std::string(kSampleTree) + " 甲/乙:3 " + longName + ":4 丙/丁()", 8, kSampleFiles,
        "bad[/甲/乙:3 /" + longName + ":4 /丙/丁]"}},
  };
  for (const Drift& drift : drifts) {
    SCOPED_TRACE(drift.what);
    LibrarySample s;
    s.MakeSample();
    drift.make(s);
    ASSERT_TRUE(s.lib.Save(false));
    const Checked checked = CheckFile(s);
    const CheckReport& report = checked.report;
    EXPECT_EQ(ReportPicture(report), drift.report);
    EXPECT_EQ(report.Sound(), drift.report.empty());
    EXPECT_EQ(report.records, drift.records);
    RepairAndExpect(s, drift.after);
  }
}

TEST(CheckAndRepair, ASharedFileIsCopiedForTheRecordThatGetsANewId) {
  LibrarySample s;
  s.MakeSample();
  s.AddDoc(*s.Rec("财务").ChildList, "合同", DtDoc, 5, false);
  ASSERT_TRUE(s.lib.Save(false));
  EXPECT_EQ(RepairLibraryFile("甲", s.folders.DataDir()), RepairOutcome::Repaired);
  EXPECT_EQ(Reload(s).tree, "财务(合同:5 季度:6 合同:8) 人事 说明:7");
  EXPECT_EQ(ReadFile(s.DocPath("合同", 5, DtDoc)), "合同 content");
  EXPECT_EQ(ReadFile(s.DocPath("合同", 8, DtDoc)), "合同 content");
}

TEST(CheckAndRepair, FoundDocumentsJoinAFolderOfThatNameLeftByAnEarlierRepair) {
  LibrarySample s;
  s.MakeSample();
  s.AddFolder(s.Top(), kFoundFolderName, false);  // left by an earlier repair, emptied since
  s.AddDoc(s.Top(), "旧", DtDoc, 2);
  WriteFile(s.lib.Folder() + "新_9.xls", "new");
  ASSERT_TRUE(s.lib.Save(false));
  EXPECT_EQ(RepairLibraryFile("甲", s.folders.DataDir()), RepairOutcome::Repaired);
  EXPECT_EQ(Reload(s).tree, std::string(kSampleTree) + " 找回的文档(新:9) 旧:2");
}

TEST(CheckAndRepair, TheOpenLibraryIsRepairedInMemorySavedAndItsHistoryEnds) {
  LibrarySample s;
  s.MakeSample();
  ASSERT_TRUE(s.lib.Save(false));
  const std::string saved = ReadFile(s.lib.File());
  ASSERT_NE(AddFolder(s.lib, nullptr, "新"), nullptr);  // a step, not yet saved
  s.AddDoc(s.Top(), "报告", DtDoc, 6);
  WriteFile(s.lib.Folder() + "外来.xls", "outside");
  ASSERT_TRUE(s.lib.Steps().CanUndo());
  RecordMirror mirror(s.lib);

  const RepairPlan plan = PlanRepair(s.lib, false);
  EXPECT_EQ(plan.newIds.size(), 1u);
  ASSERT_EQ(plan.adoptions.size(), 1u);
  EXPECT_EQ(plan.adoptions[0].name, "外来");
  EXPECT_EQ(plan.adoptions[0].kind, DtXls);
  EXPECT_FALSE(plan.counter);
  EXPECT_FALSE(plan.rewrite);
  std::string kept;
  EXPECT_EQ(RepairAndSave(s.lib, plan, &kept), RepairOutcome::Repaired);
  EXPECT_EQ(s.Tree(), std::string(kSampleTree) + " 新() 报告:8 找回的文档(外来:9)");
  EXPECT_EQ(mirror.Difference(), "") << "the repair's changes are told";
  EXPECT_EQ(s.lib.Counter(), 10);
  EXPECT_FALSE(s.lib.Steps().CanUndo());
  EXPECT_FALSE(s.lib.Steps().CanRedo());
  EXPECT_FALSE(s.lib.Modified());
  EXPECT_EQ(ReadFile(kept), saved);
  EXPECT_EQ(Reload(s).tree, s.Tree());
  EXPECT_TRUE(CheckLibrary(s.lib).Sound());
  EXPECT_TRUE(PlanRepair(s.lib, false).Empty());
}

TEST(CheckAndRepair, AKeptFileNeverReplacesAnother) {
  TempDir dir;
  const std::string file = dir.Path("甲.xxk");
  const std::time_t when = 1767225600;
  const std::string first = KeptFileName(file, when);
  ASSERT_EQ(first.rfind(file + ".before-repair-", 0), 0u);
  const std::string stamp = first.substr(file.size() + 15);  // YYYYMMDD-HHMMSS
  EXPECT_EQ(stamp.size(), 15u);
  EXPECT_EQ(stamp.find_first_not_of("0123456789-"), std::string::npos);
  EXPECT_EQ(stamp[8], '-');

  WriteFile(first, "first");
  EXPECT_EQ(KeptFileName(file, when), first + "-2");
  fs::create_directory(first + "-2");
  EXPECT_EQ(KeptFileName(file, when), first + "-3");
}

// ---- libraries cut short ----

// A library whose records can be found in its stream: a folder of 6 documents
// (ids 1 to 6), then 30 documents at the top (ids 7 to 36).
class CutLibrary : public ::testing::Test, public LibrarySample {
 protected:
  void SetUp() override {
    const auto two = [](int i) { return (i < 10 ? "0" : "") + std::to_string(i); };
    for (int i = 1; i <= 6; ++i) names.push_back("子文档" + two(i));
    for (int i = 1; i <= 30; ++i) names.push_back("文档" + two(i));
    TCodeOb& folder = AddFolder(Top(), "资料");
    for (int k = 0; k < 36; ++k) AddDoc(k < 6 ? *folder.ChildList : Top(), names[k], k % 3 ? DtDoc : DtXls, k + 1);
    SetCounter(37);
    ASSERT_TRUE(lib.Save(false));
    whole = ReadFile(lib.File());
    stream = Inflate(whole);
    ASSERT_FALSE(stream.empty());
  }

  // Where the k-th document's bytes begin in the stream: its name, after the
  // name's length.
  size_t Start(size_t k) const {
    const std::string bytes = Utf8ToCp936(names[k]);
    std::string field(4, '\0');
    for (int i = 0; i < 4; ++i) field[i] = static_cast<char>((bytes.size() >> (8 * i)) & 0xFF);
    const size_t at = stream.find(field + bytes);
    EXPECT_NE(at, std::string::npos) << names[k];
    return at;
  }
  // Where they end: at the next document, or at the last token of the top level.
  size_t End(size_t k) const { return k + 1 < names.size() ? Start(k + 1) : stream.size() - kTokenSize; }

  // How much of the stream the bytes of a cut compressed file still give.
  static size_t Inflatable(const std::string& file) {
    z_stream z{};
    inflateInit2(&z, -15);
    std::string out(size_t(1) << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + 6));
    z.avail_in = static_cast<uInt>(file.size() - 6);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_SYNC_FLUSH);
    const size_t got = z.total_out;
    inflateEnd(&z);
    return got;
  }
  // The shortest cut of the compressed file whose data reaches past the position.
  std::string CutReaching(size_t position) const {
    for (size_t length = 7; length <= whole.size(); ++length)
      if (Inflatable(whole.substr(0, length)) > position) return whole.substr(0, length);
    return whole;
  }

  // "name:id" of the documents from..to-1.
  std::string Documents(size_t from, size_t to) const {
    std::string out;
    for (size_t k = from; k < to; ++k) out += (k > from ? " " : "") + names[k] + ":" + std::to_string(k + 1);
    return out;
  }
  // What a read of the stream's first `data` bytes keeps: the folder, whose list
  // is begun, and the documents read whole; where the first one not read whole
  // begins; and the tree after the repair, the documents lost found again.
  struct Outcome {
    int64_t records;
    size_t at;
    std::string tree;
  };
  Outcome Expect(size_t data) const {
    size_t read = 0;
    while (read < names.size() && End(read) <= data) ++read;
    std::string tree = "资料(" + Documents(0, std::min<size_t>(read, 6)) + ")";
    if (read > 6) tree += " " + Documents(6, read);
    if (read < names.size()) tree += " 找回的文档(" + Documents(read, names.size()) + ")";
    return {1 + static_cast<int64_t>(read), read < names.size() ? Start(read) : stream.size(), tree};
  }

  std::vector<std::string> names;  // the documents in the stream's order
  std::string whole;               // the library file as saved
  std::string stream;              // the object stream inside it
};

TEST_F(CutLibrary, WhatWasReadIsKeptAndTheRestIsFoundAgain) {
  struct Cut {
    std::string what;
    std::string file;
    size_t data;  // the stream bytes the cut file still holds
  };
  const auto compressed = [&](const std::string& what, size_t position) {
    const std::string file = CutReaching(position);
    return Cut{"compressed, " + what, file, Inflatable(file)};
  };
  const auto uncompressed = [&](const std::string& what, size_t length) {
    return Cut{"stream, " + what, stream.substr(0, length), length};
  };
  const Cut cuts[] = {
      compressed("inside the folder's list", Start(2) + 20),
      compressed("inside the 10th document of the top", Start(15) + 20),
      compressed("inside the 25th document of the top", Start(30) + 20),
      {"compressed, only the checksum lost", whole.substr(0, whole.size() - 2), stream.size()},
      uncompressed("inside a document of the folder", Start(3) + 10),
      uncompressed("inside a document of the top", Start(20) + 7),
      uncompressed("between two documents", Start(25)),
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.what);
    WriteFile(lib.File(), cut.file);
    EXPECT_EQ(CompressedDataDamaged(lib.File()), cut.what.rfind("compressed", 0) == 0);
    const Outcome want = Expect(cut.data);
    const Checked checked = CheckFile(*this);
    const CheckReport& report = checked.report;
    ASSERT_TRUE(report.damaged);
    EXPECT_EQ(report.damaged->recordsRead, want.records);
    EXPECT_EQ(report.damaged->atByte, want.at);
    EXPECT_EQ(report.records, want.records);
    EXPECT_EQ(static_cast<int64_t>(report.orphans.size()), 37 - want.records);
    EXPECT_FALSE(report.counterBehind);

    // Every file keeps its name: the documents found again keep their ids.
    RepairAndExpect(*this, {true, want.tree, 37, Files(), ""});
    WriteFile(lib.File(), whole);
    for (const std::string& kept : KeptFiles(*this)) EXPECT_TRUE(DeleteFilePath(kept));
  }
}

TEST_F(CutLibrary, AFileCutInsideItsHeaderCannotBeReadAtAll) {
  for (const std::string& file : {whole.substr(0, 9), stream.substr(0, 20), std::string("not a library")}) {
    WriteFile(lib.File(), file);
    EXPECT_THROW(ReadLibraryTolerant("甲", folders.DataDir()), StoreError);
    EXPECT_THROW(RepairLibraryFile("甲", folders.DataDir()), StoreError);
    EXPECT_EQ(ReadFile(lib.File()), file);
    EXPECT_TRUE(KeptFiles(*this).empty());
  }
}

TEST_F(CutLibrary, AWholeFileReadsAsLoadFileReadsIt) {
  for (const std::string& file : {whole, stream}) {
    WriteFile(lib.File(), file);
    TCodeList normal, tolerant;
    ASSERT_TRUE(LoadFile(normal, lib.File(), false));
    std::optional<size_t> damagedAt = 7;
    ASSERT_TRUE(LoadFileTolerant(tolerant, lib.File(), damagedAt));
    EXPECT_FALSE(damagedAt);
    EXPECT_FALSE(CompressedDataDamaged(lib.File()));
    EXPECT_EQ(TreeOf(tolerant), TreeOf(normal));
    EXPECT_EQ(tolerant.GetMaxId(), 37);
  }
}

}  // namespace
