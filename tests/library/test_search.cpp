// Search by name and by content: the name index, the text filters, the content
// index kept up to date through every kind of change, and one search over both.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xapian.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "library/contentindex.h"
#include "library/nameindex.h"
#include "library/nodeops.h"
#include "library/ocr.h"
#include "library/recyclebin.h"
#include "library/search.h"
#include "library/searchquery.h"
#include "library/searchwalk.h"
#include "library/textencoding.h"
#include "library/textfilters.h"
#include "library/transfer.h"
#include "libraryfixture.h"
#include "platform/fsops.h"
#include "platform/text.h"
#include "scriptedprompts.h"

namespace {

// Joins the fixtures folder fixed at build time by PELLICO_FIXTURES_DIR with a file name. Nothing
// checks that the file exists, so a wrong name only shows up later, when an import or a filter
// fails.
std::string Fixture(const std::string& name) { return std::string(PELLICO_FIXTURES_DIR) + "/" + name; }

// UTF-16 with its byte order mark.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  // The mark is the two bytes FE FF for big-endian and FF FE for little-endian. The decoders under
  // test read it to tell which order the units that follow are in.
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // Each char16_t is written as it stands, so a character beyond the first plane goes out as its
  // two surrogate units, four bytes after the mark, and a lone surrogate goes out unpaired.
  for (char16_t unit : text) {
    // Splits the unit into its two bytes, for example 0x0041 into high 0x00 and low 0x41.
    // Big-endian writes 00 41; little-endian writes 41 00.
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// Builds on LibraryTest's library. The searcher is made once, at construction, on the same index
// folder that Update writes, and the tests search with it after each Update.
class SearchTest : public LibraryTest {
 protected:
  std::string IndexFolder() const { return SearchIndexFolder(lib); }
  // Lists the indexable documents anew on each call, so every CatchUp sees the library as it
  // stands at that moment. The counts it returns cover that one pass alone: files looked at,
  // indexed, unchanged, removed, recognised and unreadable.
  CatchUpCounts Update(const CatchUpOptions& options = {}) {
    return CatchUp(IndexFolder(), IndexableDocuments(lib), options);
  }
  // The names of the documents whose text holds the query.
  std::set<std::string> ContentNames(const std::string& query) {
    // A fresh NameIndex is built from the current records so that each hit's id and file map to
    // the records that name that file now, not to those named when the index was written.
    const NameIndex names(lib.Records());
    std::set<std::string> found;
    // Asks for up to 100 hits, more than any test here expects.
    for (const ContentHit& hit : searcher.Find(ParseQuery(query), 100).hits) {
      const std::vector<size_t> entries = names.FileEntries(hit.id, hit.file);
      // A hit that no record names is kept as "file <name>" rather than dropped, so an index entry
      // left behind after its records went still shows up and fails the comparison.
      if (entries.empty()) found.insert("file " + hit.file);
      // One file can be named by several records, for example a record and the copy a drag left
      // behind; every one of them goes into the set.
      for (size_t entry : entries) found.insert(names.Record(entry).Mc);
    }
    return found;
  }
  // The names of the files whose text holds the query.
  std::set<std::string> ContentFiles(const std::string& query) {
    std::set<std::string> files;
    // Gives the file names as the hits report them, with no lookup of records. The set collapses
    // any repeats.
    for (const ContentHit& hit : searcher.Find(ParseQuery(query), 100).hits) files.insert(hit.file);
    return files;
  }
  // Imports a file, answering the name the library keeps it under.
  std::string Import(const std::string& path) {
    // A null folder imports at the top of the library.
    const TCodeOb* record = ImportDocument(lib, nullptr, path);
    // EXPECT rather than ASSERT, so the test carries on and the empty name returned below makes
    // its later comparisons fail.
    EXPECT_TRUE(record) << path;
    return record ? FileNamePart(lib.DocFile(*record)) : std::string();
  }
  // Declared after LibraryTest's members, which are built first, so lib already exists when the
  // index folder is derived from it.
  ContentSearcher searcher{SearchIndexFolder(lib)};
};

TEST_F(SearchTest, NamesMatchAnySubstringLatinInAnyCase) {
  TCodeOb& finance = AddFolder(Top(), "财务");
  AddDoc(*finance.ChildList, "甲方合同", DtDoc, 1);
  AddDoc(*finance.ChildList, "合同模板", DtXls, 2);
  TCodeOb& report = AddFolder(*finance.ChildList, "Annual Report");
  AddDoc(*report.ChildList, "Q1 Budget", DtXls, 3);
  AddDoc(Top(), "合同", DtDoc, 4);
  const NameIndex names(lib.Records());

  // Each case lists the names a query finds, best first. The expectations show the order: a
  // whole-name match first, then a name that starts with the query, then one that holds it
  // elsewhere.
  struct Case {
    const char* query;
    std::vector<std::string> found;  // best first
  } cases[] = {
      {"合同", {"合同", "合同模板", "甲方合同"}},  // the whole name, its beginning, elsewhere
      {"方合", {"甲方合同"}},
      {"财务", {"财务"}},
      {"BUDGET", {"Q1 Budget"}},
      {"annual report", {"Annual Report"}},
      {"l r", {"Annual Report"}},
      {"q1 b", {"Q1 Budget"}},
      {"report annual", {"Annual Report"}},  // every word, anywhere in the name
      {"\"report annual\"", {}},             // a phrase as it stands
      {"合同 -模板", {"合同", "甲方合同"}},
      {"合同 甲方", {"甲方合同"}},
      {"-合同", {}},
      {"合同样本", {}},
      {"xyz", {}},
      {"", {}},
  };
  // Every case searches with a limit of 100 and compares the exact order of the results, not only
  // which names are found.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    std::vector<std::string> found;
    // Find returns entry numbers, which Record turns back into records.
    for (size_t entry : names.Find(ParseQuery(c.query), 100)) found.push_back(names.Record(entry).Mc);
    EXPECT_EQ(found, c.found);
  }
  // A limit of 1 still gives the best match.
  const std::vector<size_t> budget = names.Find(ParseQuery("budget"), 1);
  ASSERT_EQ(budget.size(), 1u);
  // FolderPath lists the folders from the top down to the record's parent and leaves out the
  // record itself: 财务, then Annual Report for Q1 Budget.
  EXPECT_EQ(names.FolderPath(budget[0]), (std::vector<std::string>{"财务", "Annual Report"}));
  // The limit cuts the three matches for 合同 down to two.
  EXPECT_EQ(names.Find(ParseQuery("合同"), 2).size(), 2u);
}

TEST_F(SearchTest, AWalkInSlicesGathersWhatAWholeWalkDoes) {
  TCodeOb& finance = AddFolder(Top(), "财务");
  AddDoc(*finance.ChildList, "甲方合同", DtDoc, 1);
  TCodeOb& year = AddFolder(*finance.ChildList, "2026");
  AddDoc(*year.ChildList, "Q1 Budget", DtXls, 2);
  AddDocFile(*year.ChildList, "扫描件.pdf", 3);
  AddFolder(Top(), "空", false);
  AddDoc(Top(), "合同模板", DtXls, 4);

  // The walk gathers the names and the document list a little at a time, so the work can be spread
  // over many calls.
  SearchWalk walk(lib);
  int steps = 1;
  while (!walk.Step(1)) ++steps;
  // Seven records: 财务, 甲方合同, 2026, Q1 Budget, 扫描件.pdf, 空 and 合同模板. Counting takes seven steps and
  // one to end, and gathering takes the same again: 8 + 8 = 16.
  EXPECT_EQ(steps, 16);  // seven records counted, then gathered, each walk with its end
  // Nothing was changed during the walk, so it cannot be spoiled.
  EXPECT_FALSE(walk.Spoiled());
  const std::unique_ptr<NameIndex> sliced = walk.TakeNames();
  const NameIndex whole(lib.Records());
  ASSERT_EQ(sliced->Size(), whole.Size());
  for (const char* query : {"合同", "budget", "2026", "扫描", "空"}) {
    SCOPED_TRACE(query);
    const std::vector<size_t> found = sliced->Find(ParseQuery(query), 10);
    // The sliced index must give the same entries in the same order as one built in a single pass.
    // Only then can the entry numbers be compared one to one.
    ASSERT_EQ(found, whole.Find(ParseQuery(query), 10));
    for (size_t entry : found) EXPECT_EQ(sliced->FolderPath(entry), whole.FolderPath(entry));
  }
  // Compares document lists through IndexableDocuments, by file name and in order, so a walk that
  // lists the same files in another order fails.
  const auto files = [](DocumentList list) {
    std::vector<std::string> names;
    for (const IndexedDoc& doc : IndexableDocuments(std::move(list))) names.push_back(doc.file);
    return names;
  };
  EXPECT_EQ(files(walk.TakeDocuments()), files(ListDocuments(lib)));
}

TEST_F(SearchTest, ADocumentIsFoundByItsIdAtItsFirstRecord) {
  // Ids out of order, across the bytes of an id, negative, and one id twice (a drag
  // that left a copy behind names the same file).
  const int32_t ids[] = {70000, 5, -3, 1 << 30, 256, 0, 5, 65536, 255};
  // The id at each position i is ids[i]. The 5 at positions 1 and 6 gives two records with one id.
  for (size_t i = 0; i < std::size(ids); ++i) AddDoc(Top(), "文档" + std::to_string(i), DtDoc, ids[i], false);
  const NameIndex names(lib.Records());
  for (size_t i = 0; i < std::size(ids); ++i) {
    SCOPED_TRACE(ids[i]);
    const std::optional<size_t> entry = names.DocumentEntry(ids[i]);
    ASSERT_TRUE(entry);
    // For id 5 the first record, 文档1, is expected, not 文档6, which comes later in the list.
    EXPECT_EQ(names.Record(*entry).Mc, "文档" + std::to_string(ids[i] == 5 ? 1 : i));
  }
  // The missing ids sit right beside ids that are present: 4 and 6 beside 5, 65535 beside 65536,
  // -2 beside -3. A lookup that landed one off would be caught.
  for (int32_t missing : {1, 4, 6, 65535, -2, 1 << 29}) EXPECT_FALSE(names.DocumentEntry(missing)) << missing;
}

TEST_F(SearchTest, AWalkIsSpoiledOnceRecordsMayHaveGone) {
  struct Case {
    const char* change;
    std::function<void(tvrlist& top)> make;
    bool spoiled;
  } cases[] = {
      {"a rename", [](tvrlist& top) { static_cast<TCodeOb*>(top.ObAt(0))->Mc = "新名"; }, false},
      {"a record added", [this](tvrlist& top) { AddDoc(top, "新", DtDoc, 9); }, false},
      {"a record taken out", [](tvrlist& top) { top.TakeOb(0); }, true},
      {"a record deleted", [](tvrlist& top) { top.DeleteOb(0); }, true},
      {"a folder's list replaced",
       [](tvrlist& top) { static_cast<TCodeOb*>(top.ObAt(0))->ChildList = std::make_unique<TCodeList>(); }, true},
      {"every record freed", [](tvrlist& top) { top.FreeAllOb(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Each case starts again from the same folder and document, so one case's change cannot carry
    // into the next.
    Top().FreeAllOb();
    AddDoc(*AddFolder(Top(), "财务").ChildList, "甲方合同", DtDoc, 1, false);
    SearchWalk walk(lib);
    // One step first, so the walk has already seen records when the change is made.
    walk.Step(1);
    c.make(Top());
    EXPECT_EQ(walk.Spoiled(), c.spoiled);
  }
}

TEST_F(SearchTest, ContentOfWordAndExcelFilesInChineseAndLatin) {
  TCodeOb* folder = &AddFolder(Top(), "财务");
  ASSERT_TRUE(ImportDocument(lib, folder, Fixture("contract.doc")));
  ASSERT_TRUE(ImportDocument(lib, folder, Fixture("budget.xls")));
  // Imports alone do not touch the index; the first CatchUp reads both files.
  const CatchUpCounts counts = Update();
  EXPECT_EQ(counts.indexed, 2u);
  EXPECT_TRUE(counts.unreadable.empty());

  struct Case {
    const char* query;
    std::set<std::string> found;
  } cases[] = {
      {"付款", {"contract"}},  // two Chinese characters
      {"交货日期", {"contract"}},
      {"QUARTERLY", {"contract"}},
      {"budget review", {"contract"}},
      {"财务预算", {"budget"}},
      {"invoice", {"budget"}},
      {"合同 invoice", {}},  // every word must be there
      {"不存在", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(ContentNames(c.query), c.found);
  }
  const std::vector<ContentHit> hits = searcher.Find(ParseQuery("付款"), 10).hits;
  ASSERT_EQ(hits.size(), 1u);
  // The snippet carries text around the match, not only the query word: the two characters that
  // follow 付款 must be in it too.
  EXPECT_NE(hits[0].snippet.text.find("付款方式"), std::string::npos) << hits[0].snippet.text;
}

TEST_F(SearchTest, DocumentsOfTheNewerKindsKeptInALibraryAreFoundByTheirText) {
  // Each kept under its own extension; the index reads each by the file the library names.
  struct Case {
    const char* fixture;
    const char* stored;
  } kinds[] = {
      {"contract.docx", "contract_1.docx"}, {"budget.xlsx", "budget_2.xlsx"}, {"contract.odt", "contract_3.odt"},
      {"budget.ods", "budget_4.ods"},       {"report.pdf", "report_5.pdf"},
  };
  std::map<int32_t, std::string> stored;
  for (const Case& c : kinds) {
    const TCodeOb* record = ImportDocument(lib, nullptr, Fixture(c.fixture));
    ASSERT_TRUE(record) << c.fixture;
    // The stored name is the file's name, an underscore, the record's id and the original
    // extension. The expected names show ids 1 to 5 given out in import order.
    ASSERT_EQ(FileNamePart(lib.DocFile(*record)), c.stored);
    // The hits give ids, so this map turns an id back into the stored file name. An id not
    // imported here would be added by operator[] with an empty name and fail the comparison.
    stored[record->ID] = c.stored;
  }
  const CatchUpCounts counts = Update();
  EXPECT_EQ(counts.indexed, 5u);
  EXPECT_TRUE(counts.unreadable.empty());

  struct Query {
    const char* words;
    std::set<std::string> files;
  } queries[] = {
      {"付款", {"contract_1.docx", "contract_3.odt"}},
      {"财务预算", {"budget_2.xlsx", "budget_4.ods"}},
      {"invoice", {"budget_2.xlsx", "budget_4.ods"}},
      {"审计", {"report_5.pdf"}},
      {"annual audit", {"report_5.pdf"}},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(q.words);
    std::set<std::string> files;
    for (const ContentHit& hit : searcher.Find(ParseQuery(q.words), 10).hits) files.insert(stored[hit.id]);
    EXPECT_EQ(files, q.files);
  }
}

TEST_F(SearchTest, PresentationsRtfAndWpsOfficeFilesAreFoundByTheirText) {
  // WPS Office keeps its documents, sheets and slides in the formats of Office 97-2003
  // under names of its own.
  const std::string rtf = Import(Fixture("contract.rtf"));
  const std::string ppt = Import(Fixture("slides.ppt"));
  const std::string pptx = Import(Fixture("slides.pptx"));
  const std::string odp = Import(Fixture("slides.odp"));
  // Outside supplies a file of the given name holding the given bytes. These three copy the .doc,
  // .xls and .ppt fixtures under the .wps, .et and .dps extensions, so they can only be found if
  // those extensions lead to the matching readers.
  const std::string wps = Import(Outside("合同.wps", ReadFile(Fixture("contract.doc"))));
  const std::string et = Import(Outside("预算.et", ReadFile(Fixture("budget.xls"))));
  const std::string dps = Import(Outside("汇报.dps", ReadFile(Fixture("slides.ppt"))));
  // Seven files and seven indexed: no format here is left out or unreadable.
  const CatchUpCounts counts = Update();
  EXPECT_EQ(counts.indexed, 7u);
  EXPECT_TRUE(counts.unreadable.empty());

  struct Query {
    const char* words;
    std::set<std::string> files;
  } queries[] = {
      {"付款", {rtf, ppt, pptx, odp, wps, dps}},
      {"季度汇报", {ppt, pptx, odp, dps}},
      {"milestones delivery", {ppt, pptx, odp, dps}},
      {"quarterly", {rtf, ppt, pptx, odp, wps, dps}},
      {"财务预算", {et}},
      {"invoice", {et}},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(q.words);
    EXPECT_EQ(ContentFiles(q.words), q.files);
  }
}

TEST_F(SearchTest, TextFilesAndWebPagesAreFoundInEveryEncoding) {
  struct Case {
    const char* file;
    std::string bytes;
    const char* chinese;
    const char* latin;
  } cases[] = {
      {"便条.txt", "合同 alpha\n", "合同", "alpha"},
      {"说明.md", "\xEF\xBB\xBF# 签字\nbravo", "签字", "bravo"},
      {"清单.csv", Utf16(u"盖章,charlie\r\n", false), "盖章", "charlie"},
      {"日志.log", Utf16(u"印章 delta", true), "印章", "delta"},
      {"旧稿.txt", Utf8ToCp936("发票 echo"), "发票", "echo"},
      {"网页.html",
       "<html><head><meta charset=\"utf-8\"><script>var 隐藏 = 1;</script></head><body><p>审计 "
       "foxtrot</p></body></html>",
       "审计", "foxtrot"},
      {"旧网页.htm",
       Utf8ToCp936("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=GB2312\"></head>"
                   "<body>预算&nbsp;golf</body></html>"),
       "预算", "golf"},
  };
  std::map<std::string, std::string> stored;
  // Maps each file name as written to the name the library stored it under, the name the hits
  // report.
  for (const Case& c : cases) stored[c.file] = Import(Outside(c.file, c.bytes));
  const CatchUpCounts counts = Update();
  // Every text kind is indexed; none is passed over for want of a filter.
  EXPECT_EQ(counts.indexed, std::size(cases));
  EXPECT_TRUE(counts.unreadable.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each file must be found by both its Chinese and its Latin word, and by those words alone, so
    // a wrong decoding that turns the Chinese into other characters fails.
    EXPECT_EQ(ContentFiles(c.chinese), std::set<std::string>{stored[c.file]});
    EXPECT_EQ(ContentFiles(c.latin), std::set<std::string>{stored[c.file]});
  }
  // 隐藏 appears only inside the page's script, so it must find nothing.
  EXPECT_TRUE(ContentFiles("隐藏").empty());  // a page's script is none of its text
}

TEST_F(SearchTest, TheIndexFollowsEveryKindOfChange) {
  TCodeOb* folder = &AddFolder(Top(), "财务");
  TCodeOb* contract = ImportDocument(lib, folder, Fixture("contract.doc"));
  ASSERT_TRUE(contract);
  // The first CatchUp indexes the contract alone, which sets the baseline for the counts that
  // follow.
  Update();
  EXPECT_EQ(ContentNames("付款"), std::set<std::string>{"contract"});

  // Imported.
  ASSERT_TRUE(ImportDocument(lib, folder, Fixture("budget.xls")));
  // Only the new file is read; the contract is left as it was.
  EXPECT_EQ(Update().indexed, 1u);
  EXPECT_EQ(ContentNames("invoice"), std::set<std::string>{"budget"});

  // Renamed: its file too.
  ASSERT_TRUE(RenameNode(lib, *contract, "甲方合同"));
  // A rename changes the document's file name as well, so the index reads it as a file it has not
  // seen: one indexed.
  EXPECT_EQ(Update().indexed, 1u);
  EXPECT_EQ(ContentNames("付款"), std::set<std::string>{"甲方合同"});

  // Pasted: a copy under a new id.
  Clipboard clip;
  CopyToClipboard(clip, lib, *contract);
  // Pasted at the top level with -1 as its place. The copy is a second file under a new id, so a
  // search then finds two hits.
  ASSERT_TRUE(Paste(lib, clip, Top(), -1));
  EXPECT_EQ(Update().indexed, 1u);
  EXPECT_EQ(searcher.Find(ParseQuery("付款"), 10).hits.size(), 2u);

  // Deleted: the original goes, the copy stays.
  DeleteNode(lib, *folder->ChildList, 0);
  const CatchUpCounts deleted = Update();
  // The deleted document's file leaves the index.
  EXPECT_EQ(deleted.removed, 1u);
  EXPECT_EQ(searcher.Find(ParseQuery("付款"), 10).hits.size(), 1u);

  // Restored from the bin.
  const std::vector<BinItem> bin = ListBin(lib);
  ASSERT_EQ(bin.size(), 1u);
  // Restoring brings the file back, and the index reads it again: one indexed.
  ASSERT_TRUE(RestoreFromBin(lib, bin[0].id));
  EXPECT_EQ(Update().indexed, 1u);
  EXPECT_EQ(searcher.Find(ParseQuery("付款"), 10).hits.size(), 2u);

  // Nothing changed: nothing read again.
  const CatchUpCounts again = Update();
  EXPECT_EQ(again.indexed, 0u);
  // The three files are the budget, the renamed contract and its copy. All three are recognised as
  // unchanged and none is read.
  EXPECT_EQ(again.unchanged, 3u);
}

TEST_F(SearchTest, EachFileIsIndexedOnceAndFoundForEveryRecordNamingIt) {
  // One id, two files (records of another name), and a third record naming the first
  // file, as a drag that copies leaves it.
  TCodeOb* contract = ImportDocument(lib, nullptr, Fixture("contract.doc"));
  ASSERT_TRUE(contract);
  const int32_t id = contract->ID;
  // A second record with the same id but of the xls type names a different file. The fixture is
  // copied to that file's path so it has content to read.
  AddDoc(Top(), "预算", DtXls, id, false);
  std::filesystem::copy_file(Fixture("budget.xls"), DocPath("预算", id, DtXls));
  // A third record, in a folder, names the same file as the contract: same name, type and id.
  AddDoc(*AddFolder(Top(), "副本").ChildList, "contract", DtDoc, id, false);
  const CatchUpCounts counts = Update();
  // Three records but two files: a file is looked at once, however many records name it.
  EXPECT_EQ(counts.looked, 2u);
  EXPECT_EQ(counts.indexed, 2u);

  // The sheet under the shared id is found under its own record's name, not the contract's.
  EXPECT_EQ(ContentNames("invoice"), std::set<std::string>{"预算"});
  const NameIndex names(lib.Records());
  std::vector<std::string> paths;
  // Both records naming the contract's file are shown, each as a content hit: first the one at the
  // top, with a path of no folders, then the one in 副本, with a path of one folder.
  for (const SearchHit& hit : SearchLibrary(names, &searcher, ParseQuery("付款"), 10).hits) {
    EXPECT_EQ(hit.match, SearchHit::Content);
    paths.push_back(names.Record(hit.entry).Mc + " in " + std::to_string(names.FolderPath(hit.entry).size()));
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"contract in 0", "contract in 1"}));
  // The same two files, untouched, are unchanged the second time.
  EXPECT_EQ(Update().unchanged, 2u);
}

TEST_F(SearchTest, OnlyFilesInTheDocumentFolderAreLookedAt) {
  // The last argument is true only for every fiftieth record, and only those four get a file. The
  // expected list below confirms it: record 50, 100, 150 and 200, in record order.
  for (int i = 1; i <= 200; ++i) AddDoc(Top(), "文档" + std::to_string(i), DtDoc, i, i % 50 == 0);
  const auto files = [this] {
    std::vector<std::string> names;
    for (const IndexedDoc& doc : IndexableDocuments(lib)) names.push_back(FileNamePart(doc.file));
    return names;
  };
  EXPECT_EQ(files(),
            (std::vector<std::string>{"文档50_50.doc", "文档100_100.doc", "文档150_150.doc", "文档200_200.doc"}));
  EXPECT_EQ(Update().looked, 4u);
  // The files are removed behind the library's back; the records stay.
  for (const std::string& file : files()) ASSERT_TRUE(DeleteFilePath(lib.Folder() + file));
  EXPECT_TRUE(files().empty());
  // With no file left, nothing is looked at, and the four entries written before are taken out of
  // the index.
  const CatchUpCounts emptied = Update();
  EXPECT_EQ(emptied.looked, 0u);
  EXPECT_EQ(emptied.removed, 4u);
}

TEST_F(SearchTest, TheHistoryOfTheDocumentsIsNeverSearched) {
  TCodeOb* contract = ImportDocument(lib, nullptr, Fixture("contract.doc"));
  ASSERT_TRUE(contract && ImportDocument(lib, nullptr, Fixture("budget.xls")));
  // Captures a version of the contract's file into the library's history before the file itself is
  // deleted.
  ASSERT_EQ(lib.Versions().Capture(contract->ID, lib.DocFile(*contract), VersionSource::Open),
            VersionStore::Captured::New);
  ASSERT_TRUE(DeleteFilePath(lib.DocFile(*contract)));
  // Only the budget's file is looked at. The copy kept in the history is not among the documents
  // to index.
  EXPECT_EQ(Update().looked, 1u);
  EXPECT_TRUE(ContentNames("付款").empty());  // kept in the history alone
  EXPECT_EQ(ContentNames("invoice"), std::set<std::string>{"budget"});
}

TEST_F(SearchTest, AFilterThatFailsOrHangsIsSkippedAndToldWhy) {
  TCodeOb* folder = &AddFolder(Top(), "财务");
  const TCodeOb* contract = ImportDocument(lib, folder, Fixture("contract.doc"));
  const TCodeOb* budget = ImportDocument(lib, folder, Fixture("budget.xls"));
  ASSERT_TRUE(contract && budget);
  // A file with an extension no filter knows. It is indexed, which makes the count of three, but
  // it is not listed as unreadable.
  AddDocFile(Top(), "备注.xyz", 20);  // no filter for it: nothing to tell
  CatchUpOptions options;
  // The filters are replaced. The .doc command exits with failure. The .xls command sleeps far
  // beyond the 200 ms limit, so its run is cut off. kFileArgument stands for the file to read.
  options.filters.commands = {{".doc", {"false", kFileArgument}}, {".xls", {"sh", "-c", "sleep 60", kFileArgument}}};
  options.filters.timeoutMs = 200;
  const CatchUpCounts counts = Update(options);
  // The two files are reported in this order, the contract before the budget, each with its kind
  // of failure, its id and its stored file name.
  EXPECT_EQ(counts.unreadable,
            (std::vector<UnreadableFile>{
                {UnreadableFile::Failed, contract->ID, "contract_" + std::to_string(contract->ID) + ".doc"},
                {UnreadableFile::TimedOut, budget->ID, "budget_" + std::to_string(budget->ID) + ".xls"}}));
  // All three count as indexed, failures included, so they are recorded and not tried again on
  // every pass.
  EXPECT_EQ(counts.indexed, 3u);
  // The contract's filter failed, so none of its text reached the index.
  EXPECT_TRUE(ContentNames("付款").empty());
  // Read again only once the file changes.
  const CatchUpCounts again = Update(options);
  // The same files with the same filters are unchanged and are not reported again; only a change
  // to a file brings it back.
  EXPECT_EQ(again.unchanged, 3u);
  EXPECT_TRUE(again.unreadable.empty());
}

TEST(TextFilterTest, RunBoundedKeepsToItsLimits) {
  // Set from the start, so the cancelled case stops at once, while its command would otherwise
  // sleep for a minute.
  const std::atomic<bool> cancelled{true};
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    size_t maxBytes;
    BoundedRun::Ending ending;
    std::string output;
    // Left null and zero, the defaults, by every case that does not name them.
    const std::atomic<bool>* cancel = nullptr;
    int niceness = 0;
  } cases[] = {
      {"output", {"printf", "a b"}, 100, BoundedRun::Ended, "a b"},
      {"capped", {"yes"}, 6, BoundedRun::Ended, "y\ny\ny\n"},
      {"failed", {"sh", "-c", "printf partial; exit 3"}, 100, BoundedRun::Failed, ""},
      {"hung", {"sleep", "60"}, 100, BoundedRun::TimedOut, ""},
      {"missing", {"no-such-filter-program"}, 100, BoundedRun::Failed, ""},
      {"cancelled", {"sleep", "60"}, 100, BoundedRun::Cancelled, "", &cancelled},
      // nice with no arguments tells its own niceness.
      {"at the lowest priority", {"nice"}, 100, BoundedRun::Ended, "19\n", nullptr, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The hung program meets a short limit; the others get one that a loaded machine
    // (the sanitizers, a parallel test run) never reaches.
    const int limitMs = c.ending == BoundedRun::TimedOut ? 200 : 10000;
    const BoundedRun run = RunBounded(c.argv, limitMs, c.maxBytes, c.cancel, c.niceness);
    EXPECT_EQ(run.ending, c.ending);
    EXPECT_EQ(run.output, c.output);
  }
}

TEST(TextFilterTest, RealFiltersReadChineseAndLatinTextInItsOrder) {
  // The four texts of the slide-deck fixtures, which the three slide formats must give back in
  // this order.
  const std::vector<std::string> kSlides = {"季度汇报", "The quarterly budget review is attached.",
                                            "本合同约定付款方式与交货日期。", "Milestones and delivery"};
  struct Case {
    const char* file;
    std::vector<std::string> holds;
  } cases[] = {
      {"contract.doc", {"本合同约定付款方式与交货日期。", "The quarterly budget review is attached."}},
      {"budget.xls", {"财务预算", "Invoice total"}},
      {"report.pdf", {"本报告说明审计结论。", "The annual audit found no exceptions."}},
      {"contract.docx", {"甲方合同\n本合同约定付款方式与交货日期。\n", "The quarterly budget review is attached."}},
      {"contract.odt", {"甲方合同\n本合同约定付款方式与交货日期。\n", "The quarterly budget review is attached."}},
      {"budget.xlsx", {"财务预算\nInvoice total"}},
      {"budget.ods", {"财务预算", "Invoice total"}},
      {"contract.rtf", {"甲方合同", "本合同约定付款方式与交货日期。", "The quarterly budget review is attached."}},
      {"slides.ppt", kSlides},
      {"slides.pptx", kSlides},
      {"slides.odp", kSlides},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ExtractedText extracted = ExtractText(TextFilters::Default(), Fixture(c.file));
    EXPECT_EQ(extracted.outcome, ExtractedText::Text);
    size_t after = 0;
    for (const std::string& text : c.holds) {
      // Each search starts where the last match began, so the texts must come in order. Once one
      // is missing, find from npos stays npos, and every later text fails as well.
      after = extracted.text.find(text, after);
      EXPECT_NE(after, std::string::npos) << text << " in " << extracted.text;
    }
  }
  // A file that does not exist gives Failed, not empty text.
  EXPECT_EQ(ExtractText(TextFilters::Default(), "/no/such/file.doc").outcome, ExtractedText::Failed);
}

TEST(TextFilterTest, TheSlidesOfAPresentationInTheirOrder) {
  // Written to the zip out of order: slide 10 after 1 and 2, as their numbers say, not
  // as the zip has them nor as their names sort.
  TempDir dir;
  const std::string slides = dir.Path("ppt/slides/");
  std::filesystem::create_directories(slides);
  // Written as slides 10, 2 and 1, and zipped as 10, 2, the layout, then 1. Neither the order in
  // the zip nor the order of the names puts 1, 2, 10 first.
  for (int n : {10, 2, 1})
    WriteFile(slides + "slide" + std::to_string(n) + ".xml", "<a:p>第" + std::to_string(n) + "页</a:p>");
  WriteFile(slides + "slideLayout1.xml", "<a:p>版式</a:p>");
  // Inside sh -c the directory comes in as $0. Any ending but Ended means zip did not make the
  // deck.
  ASSERT_EQ(RunBounded({"sh", "-c",
                        "cd \"$0\" && zip -q deck.pptx ppt/slides/slide10.xml ppt/slides/slide2.xml "
                        "ppt/slides/slideLayout1.xml ppt/slides/slide1.xml",
                        dir.Root()},
                       10000, 1000)
                .ending,
            BoundedRun::Ended);
  const ExtractedText extracted = ExtractText(TextFilters::Default(), dir.Path("deck.pptx"));
  EXPECT_EQ(extracted.outcome, ExtractedText::Text);
  // The slides come out by number, 1, 2, 10, one line each. The layout's text 版式 is not among
  // them.
  EXPECT_EQ(extracted.text, "第1页\n第2页\n第10页\n");
}

TEST(TextFilterTest, RtfOfTheChineseCodePageIsReadAsGb) {
  // As Word in China writes it: GB bytes escaped (a trail byte of GBK may stand as it
  // is), and any character as \uN, as other programs write them.
  TempDir dir;
  const std::string header = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\f0 ";
  WriteFile(dir.Path("gb.rtf"), header + "\\'b8\\'b6\\'bf\\'ee \\'81@ \\u21512\\'3f budget\\par}");
  const ExtractedText extracted = ExtractText(TextFilters::Default(), dir.Path("gb.rtf"));
  EXPECT_EQ(extracted.outcome, ExtractedText::Text);
  EXPECT_NE(extracted.text.find("付款 丂 合 budget"), std::string::npos) << extracted.text;
}

TEST(TextFilterTest, TheEncodingOfText) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"ASCII", "abc", "abc"},
      {"UTF-8", "合同 A", "合同 A"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF合同", "合同"},
      {"UTF-16 little-endian", Utf16(u"合同A", false), "合同A"},
      {"UTF-16 big-endian", Utf16(u"合同A", true), "合同A"},
      {"UTF-16 beyond the first plane", Utf16(u"\U00020000甲", false), "\U00020000甲"},
      {"UTF-16 with a lone surrogate", Utf16(u"\xD800甲", true), "甲"},
      {"GB18030", Utf8ToCp936("合同 A \U00020000"), "合同 A \U00020000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // TextAsUtf8 and HtmlAsUtf8 must give the same result for text with no markup. Marks are
    // dropped, a lone surrogate is left out, and a character beyond the first plane survives both
    // UTF-16 and the GB encoding.
    EXPECT_EQ(TextAsUtf8(c.bytes), c.text);
    EXPECT_EQ(HtmlAsUtf8(c.bytes), c.text);
  }
  struct Page {
    const char* what;
    std::string bytes;
    std::string text;
  } pages[] = {
      {"GBK named", Utf8ToCp936("<meta charset=\"gbk\"><p>合同</p>"), "<meta charset=\"gbk\"><p>合同</p>"},
      {"GB2312 named in the content type",
       Utf8ToCp936("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=GB2312\">合同"),
       "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=GB2312\">合同"},
      {"UTF-8 named", "<meta charset='utf-8'>合同", "<meta charset='utf-8'>合同"},
      {"unnamed", Utf8ToCp936("<p>合同</p>"), "<p>合同</p>"},
      {"its mark before its name", "\xEF\xBB\xBF<meta charset=\"gbk\">合同", "<meta charset=\"gbk\">合同"},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.what);
    // HtmlAsUtf8 only decodes; the markup stays. The encoding named in a meta tag or in the
    // content type of an http-equiv tag is used; GB bytes with no name are still read as GB; and a
    // UTF-8 mark is dropped and takes the place of the name.
    EXPECT_EQ(HtmlAsUtf8(p.bytes), p.text);
  }
}

TEST(TextFilterTest, TheTextOfMarkup) {
  struct Case {
    const char* xml;
    const char* text;
  } cases[] = {
      {"<w:p><w:r><w:t>Hel</w:t></w:r><w:r><w:t>lo</w:t></w:r></w:p><w:p><w:t>合同</w:t></w:p>", "Hello\n合同\n"},
      {"<text:p>a<text:tab/>b<text:s/>c</text:p>", "a b c\n"},
      {"<si><t>R&amp;D &lt;x&gt; &#x5408;&#21516;</t></si>", "R&D <x> 合同\n"},
      {"<t>&unknown; &#0; & alone</t>", "&unknown; &#0; & alone"},
      {"<t>cut <x", "cut "},
      // The longest entity read; a longer one stays as it is.
      {"<t>&#x10FFFF;&#x0000005408;</t>", "\U0010FFFF&#x0000005408;"},
      {"&&&;", "&&&;"},
      // A web page: what it runs and how it looks are left out, blocks end lines.
      {"<html><head><title>合同</title><style>p { color: red }</style>"
       "<SCRIPT type=\"text/javascript\">if (a < b) alert('x');</SCRIPT></head>"
       "<body><!-- <p>hidden</p> --><P>付款&nbsp;方式</P><div>a<br>b<BR/>c</div>"
       "<ul><li>one</li><li>two</li></ul><table><tr><td>x</td><td>y</td></tr></table></body></html>",
       "合同\n付款 方式\na\nb\nc\none\ntwo\n x  y \n"},
      {"<p>cut <script>never closed", "cut "},
      {"<p>cut <!-- never closed", "cut "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(TextOfMarkup(c.xml), c.text);
  }
}

TEST(TextFilterTest, TheFilterFollowsTheFilesExtensionInAnyCase) {
  const TextFilters filters = TextFilters::Default();
  struct Case {
    const char* file;
    // For example catdoc for .doc, "text" for .txt, "picture" for .png, and an empty string for
    // .exe.
    std::string reader;  // the program, or how a file read without one is read; empty: none
  } cases[] = {
      {"/a/合同_1.doc", "catdoc"}, {"/a/B_2.XLS", "xls2csv"},   {"/a.doc/c_3.pdf", "pdftotext"},
      {"/a/d_4.DOCX", "unzip"},    {"/a/e_5.ppt", "catppt"},    {"/a/f_6.pptx", "unzip"},
      {"/a/g_7.odp", "unzip"},     {"/a/h_8.rtf", "catdoc"},    {"/a/i_9.wps", "catdoc"},
      {"/a/j_10.ET", "xls2csv"},   {"/a/k_11.dps", "catppt"},   {"/a/l_12.txt", "text"},
      {"/a/m_13.md", "text"},      {"/a/n_14.CSV", "text"},     {"/a/o_15.log", "text"},
      {"/a/p_16.html", "page"},    {"/a/q_17.htm", "page"},     {"/a/r_18.png", "picture"},
      {"/a/s_19.JPG", "picture"},  {"/a/t_20.jpeg", "picture"}, {"/a/u_21.tif", "picture"},
      {"/a/v_22.tiff", "picture"}, {"/a/w_23.bmp", "picture"},  {"/a/noext", ""},
      {"/a/x_24.exe", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const FilterCommand* command = filters.For(c.file);
    // A reading kind that has no program is shown by its kind. Otherwise the program is the first
    // word of the command.
    const std::string reader = !command                                       ? ""
                               : command->reading == FilterCommand::PlainText ? "text"
                               : command->reading == FilterCommand::Html      ? "page"
                               : command->reading == FilterCommand::Picture   ? "picture"
                                                                              : command->argv[0];
    EXPECT_EQ(reader, c.reader);
  }
}

TEST_F(SearchTest, ScansAreReadByOcrOnceAndAgainOnlyWhenTheirFileChanges) {
  // A picture, and a PDF of two pages that are pictures alone.
  const std::string png = Import(Fixture("scan.png"));
  const std::string pdf = Import(Fixture("scan.pdf"));
  const std::string doc = Import(Fixture("contract.doc"));
  const CatchUpCounts counts = Update();
  EXPECT_EQ(counts.indexed, 3u);
  // Three files indexed, but only the picture and the PDF go through recognition.
  EXPECT_EQ(counts.recognised, 2u);
  EXPECT_TRUE(counts.unreadable.empty());
  struct Query {
    const char* words;
    std::set<std::string> files;
  } queries[] = {
      {"签字", {png, pdf}},     {"甲方 盖章", {png, pdf}},
      {"contract", {png, pdf}}, {"另行约定", {pdf}},  // its second page
      {"payment", {pdf}},       {"付款", {pdf, doc}},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(q.words);
    EXPECT_EQ(ContentFiles(q.words), q.files);
  }

  const CatchUpCounts again = Update();
  // The files are unchanged, so no recognition runs again.
  EXPECT_EQ(again.unchanged, 3u);
  EXPECT_EQ(again.recognised, 0u);
  // Only the picture's modification time moves; its bytes stay the same.
  std::filesystem::last_write_time(lib.Folder() + png, std::filesystem::file_time_type::clock::now());
  const CatchUpCounts changed = Update();
  // A newer modification time is enough to read the picture again. The PDF stays as it was.
  EXPECT_EQ(changed.recognised, 1u);
  EXPECT_EQ(ContentFiles("签字"), (std::set<std::string>{png, pdf}));
}

TEST_F(SearchTest, WithOcrOffScansWaitUntilItIsOnAndWhatWasReadStays) {
  const std::string read = Import(Fixture("scan.png"));
  ASSERT_EQ(Update().recognised, 1u);
  // A second copy of the same picture, under another name.
  const std::string waiting = Import(Outside("扫描.png", ReadFile(Fixture("scan.png"))));
  CatchUpOptions off;
  off.ocr = false;
  const CatchUpCounts whileOff = Update(off);
  // While OCR is off the new picture is still counted as indexed, but nothing is recognised, and
  // the text read from the first picture stays searchable.
  EXPECT_EQ(whileOff.indexed, 1u);
  EXPECT_EQ(whileOff.recognised, 0u);
  EXPECT_EQ(ContentFiles("签字"), std::set<std::string>{read});
  // Both files count as unchanged while OCR stays off, so the waiting picture is not tried on
  // every pass.
  EXPECT_EQ(Update(off).unchanged, 2u);

  const CatchUpCounts on = Update();
  // Once OCR is on, the picture that waited is recognised even though its file never changed.
  EXPECT_EQ(on.recognised, 1u);
  EXPECT_EQ(ContentFiles("签字"), (std::set<std::string>{read, waiting}));
}

TEST_F(SearchTest, TextDocumentsAreIndexedBeforeAnyScanIsRead) {
  // Every filter appends a line to this log, which records the order in which files were read.
  const std::string log = tmp.Path("order.log");
  Import(Fixture("scan.png"));  // first in the library
  Import(Fixture("contract.doc"));
  Import(Outside("报告.doc", "x"));
  CatchUpOptions options;
  // Inside sh -c, "sh" becomes $0 and the log path $1. Each .doc writes "doc" to the log and gives
  // the same text whatever the file holds. The .png reading has no program of its own: it is a
  // picture for OCR.
  options.filters.commands = {{".doc", {"sh", "-c", "echo doc >> \"$1\"; echo 文本", "sh", log}},
                              {".png", {}, FilterCommand::Picture}};
  // Recognition logs "scan" and answers with characters separated by spaces.
  options.filters.ocr.recognise = {"sh", "-c", "echo scan >> \"$1\"; echo 扫 描 件", "sh", log};
  std::vector<std::string> told;
  options.ocrProgress = [&told](size_t done, size_t total) {
    told.push_back(std::to_string(done) + "/" + std::to_string(total));
  };
  EXPECT_EQ(Update(options).recognised, 1u);
  // The picture was imported first, yet both documents are read before it.
  EXPECT_EQ(ReadFile(log), "doc\ndoc\nscan\n");
  // Progress is reported before the one scan and again after it.
  EXPECT_EQ(told, (std::vector<std::string>{"0/1", "1/1"}));
  // The spaced characters are joined before indexing, so the three characters are found together
  // as one word.
  EXPECT_EQ(ContentNames("扫描件"), std::set<std::string>{"scan"});  // its characters joined
}

TEST_F(SearchTest, AHangingOcrIsEndedByItsTimeLimitAndTold) {
  const TCodeOb* scan = ImportDocument(lib, nullptr, Fixture("scan.png"));
  ASSERT_TRUE(scan);
  CatchUpOptions options;
  // The recogniser sleeps for a minute and the page limit is 200 ms, so it is cut off and reported
  // as TimedOut with the scan's id and stored file name.
  options.filters.ocr.recognise = {"sleep", "60"};
  options.filters.ocr.pageTimeoutMs = 200;
  const CatchUpCounts counts = Update(options);
  EXPECT_EQ(counts.unreadable,
            (std::vector<UnreadableFile>{{UnreadableFile::TimedOut, scan->ID, FileNamePart(lib.DocFile(*scan))}}));
  EXPECT_EQ(counts.recognised, 0u);
  // Tried again only once its file changes.
  const CatchUpCounts again = Update(options);
  // A scan that timed out is not tried again until its file changes.
  EXPECT_EQ(again.unchanged, 1u);
  EXPECT_TRUE(again.unreadable.empty());
}

TEST(OcrTest, APdfIsReadPageByPageUpToItsCap) {
  // Each page's "picture" holds its number, which the recogniser writes back.
  TextFilters filters = TextFilters::Default();
  // Renders each page by writing its page number into the output path with .png added.
  // kPageArgument and kOutputArgument stand for the page and the output.
  filters.ocr.renderPage = {"sh", "-c", "echo \"$1\" > \"$2.png\"", "sh", kPageArgument, kOutputArgument};
  // The recogniser prints "page" and the number it reads from the file it is given.
  filters.ocr.recognise = {"sh", "-c", "echo page $(cat \"$1\")", "sh", kFileArgument};
  struct Case {
    int maxPages;
    std::string text;
  } cases[] = {{50, "page 1\npage 2\n"}, {1, "page 1\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxPages);
    filters.ocr.maxPages = c.maxPages;
    // With no text layer, plain extraction only reports the PDF as a scan; reading it is left to
    // RecogniseText.
    EXPECT_EQ(ExtractText(filters, Fixture("scan.pdf")).outcome, ExtractedText::Scan);
    const ExtractedText read = RecogniseText(filters, Fixture("scan.pdf"));
    EXPECT_EQ(read.outcome, ExtractedText::Text);
    // The PDF has two pages: a cap of 50 reads both, a cap of 1 reads only the first.
    EXPECT_EQ(read.text, c.text);
  }
  // A PDF with a text layer is no scan.
  EXPECT_EQ(ExtractText(filters, Fixture("report.pdf")).outcome, ExtractedText::Text);
  filters.ocr.renderPage = {"false"};
  // If any page fails to render, the whole recognition is Failed.
  EXPECT_EQ(RecogniseText(filters, Fixture("scan.pdf")).outcome, ExtractedText::Failed);
}

TEST(OcrTest, BlanksBetweenChineseCharactersAreLeftOut) {
  struct Case {
    const char* text;
    const char* joined;
  } cases[] = {
      {"合 同 甲 方", "合同甲方"},
      {"合同\t 签字 Contract signed", "合同签字 Contract signed"},
      {"第 3 页", "第 3 页"},
      {"甲方 : 乙方", "甲方 : 乙方"},
      {"合同。 乙方", "合同。乙方"},
      {"合\n同", "合\n同"},
      {" 合 ", " 合 "},
      {"カ タ 한 국", "カタ한국"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(JoinCjkBlanks(c.text), c.joined);
  }
}

TEST_F(SearchTest, ADamagedOrMissingIndexIsMadeAnew) {
  TCodeOb* folder = &AddFolder(Top(), "财务");
  ASSERT_TRUE(ImportDocument(lib, folder, Fixture("contract.doc")));
  // Before the first CatchUp there is no index. The search gives no hits rather than failing.
  EXPECT_TRUE(searcher.Find(ParseQuery("付款"), 10).hits.empty());  // no index yet
  Update();
  // Overwrites every file of the index with the same junk bytes.
  for (const std::string& name : FolderEntries(IndexFolder())) WriteFile(IndexFolder() + name, "damaged");
  const CatchUpCounts damaged = Update();
  // CatchUp finds the index unreadable, builds it again from the library, and reports that it did.
  EXPECT_TRUE(damaged.rebuilt);
  EXPECT_EQ(ContentNames("付款"), std::set<std::string>{"contract"});

  ASSERT_TRUE(DeleteFolderTree(IndexFolder()));
  // With the folder gone, the index is made afresh and the one document is read.
  EXPECT_EQ(Update().indexed, 1u);
  EXPECT_EQ(ContentNames("付款"), std::set<std::string>{"contract"});
}

TEST_F(SearchTest, TheIndexLiesOutsideTheDocumentFolder) { EXPECT_EQ(IndexFolder(), folders.dir + "搜索索引/甲/"); }

TEST_F(SearchTest, OneSearchShowsNamesFirstThenContentEachNodeOnce) {
  // The folder is named 付款, the word the contract's text holds, so one query matches a name and a
  // text.
  TCodeOb* folder = &AddFolder(Top(), "付款");
  ASSERT_TRUE(ImportDocument(lib, folder, Fixture("contract.doc")));
  ASSERT_TRUE(ImportDocument(lib, nullptr, Fixture("budget.xls")));
  Update();
  const NameIndex names(lib.Records());
  const std::vector<SearchHit> hits = SearchLibrary(names, &searcher, ParseQuery("付款"), 10).hits;
  ASSERT_EQ(hits.size(), 2u);
  // The match on a name comes first, and the document found by its text after it.
  EXPECT_EQ(hits[0].match, SearchHit::Name);
  EXPECT_EQ(names.Record(hits[0].entry).Mc, "付款");
  EXPECT_EQ(hits[1].match, SearchHit::Content);
  EXPECT_EQ(names.Record(hits[1].entry).Mc, "contract");
  // A document found by name is not shown again for its text.
  const std::vector<SearchHit> once = SearchLibrary(names, &searcher, ParseQuery("contract"), 10).hits;
  ASSERT_EQ(once.size(), 1u);
  EXPECT_EQ(once[0].match, SearchHit::Name);
}

// The snippet with its hit in brackets.
std::string Marked(const Snippet& snippet) {
  // With no hit there is nothing to bracket, and the text is returned as it is.
  if (!snippet.hitLength) return snippet.text;
  std::string marked = snippet.text;
  // The closing bracket goes in first, so the hit's offset still points to its start. For "ab cd"
  // with hit 3 and length 2 this gives "ab cd]", then "ab [cd]".
  marked.insert(snippet.hit + snippet.hitLength, "]");
  marked.insert(snippet.hit, "[");
  return marked;
}

TEST(SnippetTest, ThePartAroundTheFirstHitWithItsPlace) {
  // Forty x's, the hit in the middle with blank lines after it, then a hundred y's. The text is
  // too long to show whole.
  const std::string longText = std::string(40, 'x') + " The Budget review\n\n is attached " + std::string(100, 'y');
  struct Case {
    std::string text, query, marked;
  } cases[] = {
      {"本合同约定\n付款方式", "付款", "本合同约定 [付款]方式"},
      {longText, "budget",
       "…" + std::string(25, 'x') + " The [Budget] review is attached " + std::string(10, 'y') + "…"},
      {"  no hit here  ", "absent", "no hit here"},
      {"the budget\nreview", "\"Budget Review\"", "the [budget review]"},  // a phrase across a line end
      {"甲方付款 after", "after 付款", "甲方[付款] after"},                // the first place of any part
      {"a <b>&amp; 合同", "合同", "a <b>&amp; [合同]"},                    // text as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(Marked(SnippetOf(c.text, ParseQuery(c.query))), c.marked);
  }
}

// The query as "word | "phrase" | -excluded".
std::string Described(const SearchQuery& query) {
  std::string described;
  // Joins the parts with " | "; no separator goes before the first.
  const auto add = [&described](const std::string& part) { described += (described.empty() ? "" : " | ") + part; };
  // All parts sought come first, in their order, with phrases in straight quotes, and then the
  // excluded parts, each with a leading dash.
  for (const SearchQuery::Sought& part : query.sought) add(part.phrase ? '"' + part.text + '"' : part.text);
  for (const std::string& part : query.excluded) add("-" + part);
  return described;
}

TEST(SearchQueryTest, WordsPhrasesAndExclusions) {
  struct Case {
    const char* typed;
    const char* parsed;
  } cases[] = {
      {"付款 方式", "付款 | 方式"},
      {"\"付款方式\"", "\"付款方式\""},
      {"“付款方式”", "\"付款方式\""},  // Chinese quotation marks
      {"budget \"annual \t review \" -draft", "budget | \"annual review\" | -draft"},
      {"-\"old copy\" 合同", "合同 | -old copy"},
      {"\"unclosed phrase", "\"unclosed phrase\""},   // taken to the end
      {"合同\"付款", "合同 | \"付款\""},              // a quote starts a phrase even inside a word
      {"a-b - x-", "a-b | - | x-"},                   // a dash with nothing after it is a word
      {"\u3000甲方\u3000乙方\u3000", "甲方 | 乙方"},  // the ideographic space parts words too
      {"\"\" “ ”", ""},
      {"  ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(Described(ParseQuery(c.typed)), c.parsed);
  }
}

// Four documents of plain text, read by cat, and a folder whose name holds punctuation.
class SearchQueryLibraryTest : public SearchTest {
 protected:
  void SetUp() override {
    // A folder whose name holds full-width parentheses, for queries of punctuation alone.
    AddFolder(Top(), "报告（草稿）");
    const char* texts[] = {"甲方的付款方式与交货日期", "方式：先付款，后交货", "The budget review is attached.",
                           "A review of the budget."};
    // The ids 1 to 4 follow the order of the names, and texts[id - 1] gives each document its
    // text.
    int32_t id = 0;
    for (const char* name : {"文一", "文二", "文三", "文四"}) {
      AddDoc(Top(), name, DtDoc, ++id);
      // Writes the text straight into the file the record names, which cat then gives back as it
      // stands.
      WriteFile(DocPath(name, id, DtDoc), texts[id - 1]);
    }
    CatchUpOptions options;
    options.filters.commands = {{".doc", {"cat", kFileArgument}}};
    // ASSERT in SetUp stops the test if the four files were not all indexed.
    ASSERT_EQ(Update(options).indexed, 4u);
  }
  // Searches names and content together, and adds the name of every hit to found as it goes.
  SearchResult Search(const std::string& typed) {
    const NameIndex names(lib.Records());
    SearchResult result = SearchLibrary(names, &searcher, ParseQuery(typed), 100);
    for (const SearchHit& hit : result.hits) found.insert(names.Record(hit.entry).Mc);
    return result;
  }
  // Gathered over every Search call; each case clears it before searching.
  std::set<std::string> found;
};

TEST_F(SearchQueryLibraryTest, PhrasesExclusionsAndQueriesThatCannotBeSearched) {
  struct Case {
    const char* typed;
    std::set<std::string> found;
    SearchResult::Outcome outcome = SearchResult::Searched;
  } cases[] = {
      {"付款 方式", {"文一", "文二"}},
      {"\"付款方式\"", {"文一"}},  // a Chinese phrase: its characters side by side
      {"“付款方式”", {"文一"}},
      {"\"方式付款\"", {}},
      {"budget review", {"文三", "文四"}},
      {"\"BUDGET Review\"", {"文三"}},
      {"\"付款方", {"文一"}},  // a quote left open
      {"budget \"review is", {"文三"}},
      {"-甲方", {}, SearchResult::OnlyExcluded},  // nothing to find, not everything else
      {"付款 -甲方", {"文二"}},
      {"review -\"budget review\"", {"文四"}},
      {"文 -文二 -文四", {"文一", "文三"}},  // names leave out what is excluded too
      {"付款 ，", {"文一", "文二"}},         // the text is searched for the words it has
      {"，。", {}, SearchResult::NamesOnly},
      {"（", {"报告（草稿）"}, SearchResult::NamesOnly},
      {"\"\"", {}, SearchResult::NothingSought},
  };
  // An empty phrase leaves nothing to seek at all: NothingSought, with no hits.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    found.clear();
    EXPECT_EQ(Search(c.typed).outcome, c.outcome);
    EXPECT_EQ(found, c.found);
  }
}

TEST_F(SearchQueryLibraryTest, AnIndexKeptWithoutPlacesIsReadAgainOnce) {
  // As the index was kept before phrases were searched: texts without the places of
  // their words, each signed with its file, size:time and id alone.
  ASSERT_TRUE(DeleteFolderTree(IndexFolder()));
  {
    // Builds the index by hand in the form CatchUp must upgrade, with the CJK n-gram option so
    // Chinese text splits into terms.
    Xapian::WritableDatabase db(IndexFolder(), Xapian::DB_CREATE);
    Xapian::TermGenerator terms;
    terms.set_flags(Xapian::TermGenerator::FLAG_CJK_NGRAM);
    for (const IndexedDoc& file : IndexableDocuments(lib)) {
      struct stat st {};
      ASSERT_EQ(stat(file.file.c_str(), &st), 0);
      Xapian::Document doc;
      // Value slot 0 holds the file, a NUL, size:seconds.nanoseconds of its modification time, a
      // NUL, and then the id. This matches the files on disk, so only the missing word positions
      // can make CatchUp read them again.
      doc.add_value(0, file.file + '\0' + std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) + '.' +
                           std::to_string(st.st_mtim.tv_nsec) + '\0' + std::to_string(file.id));
      terms.set_document(doc);
      // Terms with no positions, so phrases cannot be matched exactly.
      terms.index_text_without_positions(ReadFile(file.file));
      db.add_document(doc);
    }
  }
  // Without places a phrase is only its words, wherever they stand.
  EXPECT_EQ(Search("\"付款方式\"").hits.size(), 2u);
  CatchUpOptions options;
  options.filters.commands = {{".doc", {"cat", kFileArgument}}};
  // All four are read again once to gain positions, even though no file changed.
  EXPECT_EQ(Update(options).indexed, 4u);
  // With positions the phrase matches 文一 alone.
  EXPECT_EQ(Search("\"付款方式\"").hits.size(), 1u);
  // Once rewritten, nothing is read again.
  EXPECT_EQ(Update(options).unchanged, 4u);
}

TEST_F(SearchQueryLibraryTest, AnIndexThatCannotBeReadIsTold) {
  // The index is readable when the test starts, from SetUp; it is damaged only here.
  for (const std::string& name : FolderEntries(IndexFolder())) WriteFile(IndexFolder() + name, "damaged");
  ContentSearcher damaged(IndexFolder());
  // A searcher opened on a damaged index answers Unreadable rather than no hits.
  EXPECT_EQ(damaged.Find(ParseQuery("付款"), 10).outcome, ContentFound::Unreadable);
  const NameIndex names(lib.Records());
  const SearchResult result = SearchLibrary(names, &damaged, ParseQuery("文一"), 10);
  // The combined search reports the unreadable index but still gives the hits on names, here 文一.
  EXPECT_EQ(result.outcome, SearchResult::IndexUnreadable);
  EXPECT_EQ(result.hits.size(), 1u);  // names are still found
}

}  // namespace
