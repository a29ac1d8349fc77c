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
#include "library/recyclebin.h"
#include "library/search.h"
#include "library/searchquery.h"
#include "library/searchwalk.h"
#include "library/textfilters.h"
#include "library/transfer.h"
#include "libraryfixture.h"
#include "platform/fsops.h"
#include "scriptedprompts.h"

namespace {

std::string Fixture(const std::string& name) { return std::string(PELLICO_FIXTURES_DIR) + "/" + name; }

class SearchTest : public LibraryTest {
 protected:
  std::string IndexFolder() const { return SearchIndexFolder(lib); }
  CatchUpCounts Update(const CatchUpOptions& options = {}) {
    return CatchUp(IndexFolder(), IndexableDocuments(lib), options);
  }
  // The names of the documents whose text holds the query.
  std::set<std::string> ContentNames(const std::string& query) {
    const NameIndex names(lib.Records());
    std::set<std::string> found;
    for (const ContentHit& hit : searcher.Find(ParseQuery(query), 100).hits) {
      const std::vector<size_t> entries = names.FileEntries(hit.id, hit.file);
      if (entries.empty()) found.insert("file " + hit.file);
      for (size_t entry : entries) found.insert(names.Record(entry).Mc);
    }
    return found;
  }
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    std::vector<std::string> found;
    for (size_t entry : names.Find(ParseQuery(c.query), 100)) found.push_back(names.Record(entry).Mc);
    EXPECT_EQ(found, c.found);
  }
  const std::vector<size_t> budget = names.Find(ParseQuery("budget"), 1);
  ASSERT_EQ(budget.size(), 1u);
  EXPECT_EQ(names.FolderPath(budget[0]), (std::vector<std::string>{"财务", "Annual Report"}));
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

  SearchWalk walk(lib);
  int steps = 1;
  while (!walk.Step(1)) ++steps;
  EXPECT_EQ(steps, 16);  // seven records counted, then gathered, each walk with its end
  EXPECT_FALSE(walk.Spoiled());
  const std::unique_ptr<NameIndex> sliced = walk.TakeNames();
  const NameIndex whole(lib.Records());
  ASSERT_EQ(sliced->Size(), whole.Size());
  for (const char* query : {"合同", "budget", "2026", "扫描", "空"}) {
    SCOPED_TRACE(query);
    const std::vector<size_t> found = sliced->Find(ParseQuery(query), 10);
    ASSERT_EQ(found, whole.Find(ParseQuery(query), 10));
    for (size_t entry : found) EXPECT_EQ(sliced->FolderPath(entry), whole.FolderPath(entry));
  }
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
  for (size_t i = 0; i < std::size(ids); ++i) AddDoc(Top(), "文档" + std::to_string(i), DtDoc, ids[i], false);
  const NameIndex names(lib.Records());
  for (size_t i = 0; i < std::size(ids); ++i) {
    SCOPED_TRACE(ids[i]);
    const std::optional<size_t> entry = names.DocumentEntry(ids[i]);
    ASSERT_TRUE(entry);
    EXPECT_EQ(names.Record(*entry).Mc, "文档" + std::to_string(ids[i] == 5 ? 1 : i));
  }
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
    Top().FreeAllOb();
    AddDoc(*AddFolder(Top(), "财务").ChildList, "甲方合同", DtDoc, 1, false);
    SearchWalk walk(lib);
    walk.Step(1);
    c.make(Top());
    EXPECT_EQ(walk.Spoiled(), c.spoiled);
  }
}

TEST_F(SearchTest, ContentOfWordAndExcelFilesInChineseAndLatin) {
  TCodeOb* folder = &AddFolder(Top(), "财务");
  ASSERT_TRUE(ImportDocument(lib, folder, Fixture("contract.doc")));
  ASSERT_TRUE(ImportDocument(lib, folder, Fixture("budget.xls")));
  const CatchUpCounts counts = Update();
  EXPECT_EQ(counts.indexed, 2u);
  EXPECT_EQ(counts.skipped, 0u);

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
    ASSERT_EQ(FileNamePart(lib.DocFile(*record)), c.stored);
    stored[record->ID] = c.stored;
  }
  const CatchUpCounts counts = Update();
  EXPECT_EQ(counts.indexed, 5u);
  EXPECT_EQ(counts.skipped, 0u);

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

TEST_F(SearchTest, TheIndexFollowsEveryKindOfChange) {
  TCodeOb* folder = &AddFolder(Top(), "财务");
  TCodeOb* contract = ImportDocument(lib, folder, Fixture("contract.doc"));
  ASSERT_TRUE(contract);
  Update();
  EXPECT_EQ(ContentNames("付款"), std::set<std::string>{"contract"});

  // Imported.
  ASSERT_TRUE(ImportDocument(lib, folder, Fixture("budget.xls")));
  EXPECT_EQ(Update().indexed, 1u);
  EXPECT_EQ(ContentNames("invoice"), std::set<std::string>{"budget"});

  // Renamed: its file too.
  ASSERT_TRUE(RenameNode(lib, *contract, "甲方合同"));
  EXPECT_EQ(Update().indexed, 1u);
  EXPECT_EQ(ContentNames("付款"), std::set<std::string>{"甲方合同"});

  // Pasted: a copy under a new id.
  Clipboard clip;
  CopyToClipboard(clip, lib, *contract);
  ASSERT_TRUE(Paste(lib, clip, Top(), -1));
  EXPECT_EQ(Update().indexed, 1u);
  EXPECT_EQ(searcher.Find(ParseQuery("付款"), 10).hits.size(), 2u);

  // Deleted: the original goes, the copy stays.
  DeleteNode(lib, *folder->ChildList, 0);
  const CatchUpCounts deleted = Update();
  EXPECT_EQ(deleted.removed, 1u);
  EXPECT_EQ(searcher.Find(ParseQuery("付款"), 10).hits.size(), 1u);

  // Restored from the bin.
  const std::vector<BinItem> bin = ListBin(lib);
  ASSERT_EQ(bin.size(), 1u);
  ASSERT_TRUE(RestoreFromBin(lib, bin[0].id));
  EXPECT_EQ(Update().indexed, 1u);
  EXPECT_EQ(searcher.Find(ParseQuery("付款"), 10).hits.size(), 2u);

  // Nothing changed: nothing read again.
  const CatchUpCounts again = Update();
  EXPECT_EQ(again.indexed, 0u);
  EXPECT_EQ(again.unchanged, 3u);
}

TEST_F(SearchTest, EachFileIsIndexedOnceAndFoundForEveryRecordNamingIt) {
  // One id, two files (records of another name), and a third record naming the first
  // file, as a drag that copies leaves it.
  TCodeOb* contract = ImportDocument(lib, nullptr, Fixture("contract.doc"));
  ASSERT_TRUE(contract);
  const int32_t id = contract->ID;
  AddDoc(Top(), "预算", DtXls, id, false);
  std::filesystem::copy_file(Fixture("budget.xls"), DocPath("预算", id, DtXls));
  AddDoc(*AddFolder(Top(), "副本").ChildList, "contract", DtDoc, id, false);
  const CatchUpCounts counts = Update();
  EXPECT_EQ(counts.looked, 2u);
  EXPECT_EQ(counts.indexed, 2u);

  EXPECT_EQ(ContentNames("invoice"), std::set<std::string>{"预算"});
  const NameIndex names(lib.Records());
  std::vector<std::string> paths;
  for (const SearchHit& hit : SearchLibrary(names, &searcher, ParseQuery("付款"), 10).hits) {
    EXPECT_EQ(hit.match, SearchHit::Content);
    paths.push_back(names.Record(hit.entry).Mc + " in " + std::to_string(names.FolderPath(hit.entry).size()));
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"contract in 0", "contract in 1"}));
  EXPECT_EQ(Update().unchanged, 2u);
}

TEST_F(SearchTest, OnlyFilesInTheDocumentFolderAreLookedAt) {
  for (int i = 1; i <= 200; ++i) AddDoc(Top(), "文档" + std::to_string(i), DtDoc, i, i % 50 == 0);
  const auto files = [this] {
    std::vector<std::string> names;
    for (const IndexedDoc& doc : IndexableDocuments(lib)) names.push_back(FileNamePart(doc.file));
    return names;
  };
  EXPECT_EQ(files(),
            (std::vector<std::string>{"文档50_50.doc", "文档100_100.doc", "文档150_150.doc", "文档200_200.doc"}));
  EXPECT_EQ(Update().looked, 4u);
  for (const std::string& file : files()) ASSERT_TRUE(DeleteFilePath(lib.Folder() + file));
  EXPECT_TRUE(files().empty());
  const CatchUpCounts emptied = Update();
  EXPECT_EQ(emptied.looked, 0u);
  EXPECT_EQ(emptied.removed, 4u);
}

TEST_F(SearchTest, TheHistoryOfTheDocumentsIsNeverSearched) {
  TCodeOb* contract = ImportDocument(lib, nullptr, Fixture("contract.doc"));
  ASSERT_TRUE(contract && ImportDocument(lib, nullptr, Fixture("budget.xls")));
  ASSERT_EQ(lib.Versions().Capture(contract->ID, lib.DocFile(*contract), VersionSource::Open),
            VersionStore::Captured::New);
  ASSERT_TRUE(DeleteFilePath(lib.DocFile(*contract)));
  EXPECT_EQ(Update().looked, 1u);
  EXPECT_TRUE(ContentNames("付款").empty());  // kept in the history alone
  EXPECT_EQ(ContentNames("invoice"), std::set<std::string>{"budget"});
}

TEST_F(SearchTest, AFilterThatFailsOrHangsIsSkippedAndCounted) {
  TCodeOb* folder = &AddFolder(Top(), "财务");
  ASSERT_TRUE(ImportDocument(lib, folder, Fixture("contract.doc")));
  ASSERT_TRUE(ImportDocument(lib, folder, Fixture("budget.xls")));
  CatchUpOptions options;
  options.filters.commands = {{".doc", {"false", kFileArgument}}, {".xls", {"sh", "-c", "sleep 60", kFileArgument}}};
  options.filters.timeoutMs = 200;
  const CatchUpCounts counts = Update(options);
  EXPECT_EQ(counts.skipped, 2u);
  EXPECT_EQ(counts.indexed, 2u);
  std::set<std::string> unreadable;
  for (const UnreadableFile& file : counts.unreadable) unreadable.insert(FileNamePart(file.file) + " " + file.reason);
  EXPECT_EQ(unreadable, (std::set<std::string>{"contract_1.doc 无法读取", "budget_2.xls 无法读取"}));
  EXPECT_TRUE(ContentNames("付款").empty());
  // Read again only once the file changes.
  EXPECT_EQ(Update(options).unchanged, 2u);
}

TEST(TextFilterTest, RunBoundedKeepsToItsLimits) {
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    size_t maxBytes;
    std::optional<std::string> output;
  } cases[] = {
      {"output", {"printf", "a b"}, 100, "a b"},
      {"capped", {"yes"}, 6, "y\ny\ny\n"},
      {"failed", {"sh", "-c", "printf partial; exit 3"}, 100, std::nullopt},
      {"hung", {"sleep", "60"}, 100, std::nullopt},
      {"missing", {"no-such-filter-program"}, 100, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunBounded(c.argv, 200, c.maxBytes), c.output);
  }
}

TEST(TextFilterTest, RealFiltersReadChineseAndLatinText) {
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ExtractedText extracted = ExtractText(TextFilters::Default(), Fixture(c.file));
    EXPECT_EQ(extracted.outcome, ExtractedText::Text);
    for (const std::string& text : c.holds) EXPECT_NE(extracted.text.find(text), std::string::npos) << extracted.text;
  }
  EXPECT_EQ(ExtractText(TextFilters::Default(), "/no/such/file.doc").outcome, ExtractedText::Failed);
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
    std::string program;  // empty: none
  } cases[] = {{"/a/合同_1.doc", "catdoc"}, {"/a/B_2.XLS", "xls2csv"}, {"/a.doc/c_3.pdf", "pdftotext"},
               {"/a/d_4.DOCX", "unzip"},    {"/a/e_5.ppt", ""},        {"/a/noext", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const FilterCommand* command = filters.For(c.file);
    EXPECT_EQ(command ? command->argv[0] : std::string(), c.program);
  }
}

TEST_F(SearchTest, ADamagedOrMissingIndexIsMadeAnew) {
  TCodeOb* folder = &AddFolder(Top(), "财务");
  ASSERT_TRUE(ImportDocument(lib, folder, Fixture("contract.doc")));
  EXPECT_TRUE(searcher.Find(ParseQuery("付款"), 10).hits.empty());  // no index yet
  Update();
  for (const std::string& name : FolderEntries(IndexFolder())) WriteFile(IndexFolder() + name, "damaged");
  const CatchUpCounts damaged = Update();
  EXPECT_TRUE(damaged.rebuilt);
  EXPECT_EQ(ContentNames("付款"), std::set<std::string>{"contract"});

  ASSERT_TRUE(DeleteFolderTree(IndexFolder()));
  EXPECT_EQ(Update().indexed, 1u);
  EXPECT_EQ(ContentNames("付款"), std::set<std::string>{"contract"});
}

TEST_F(SearchTest, TheIndexLiesOutsideTheDocumentFolder) { EXPECT_EQ(IndexFolder(), folders.dir + "搜索索引/甲/"); }

TEST_F(SearchTest, OneSearchShowsNamesFirstThenContentEachNodeOnce) {
  TCodeOb* folder = &AddFolder(Top(), "付款");
  ASSERT_TRUE(ImportDocument(lib, folder, Fixture("contract.doc")));
  ASSERT_TRUE(ImportDocument(lib, nullptr, Fixture("budget.xls")));
  Update();
  const NameIndex names(lib.Records());
  const std::vector<SearchHit> hits = SearchLibrary(names, &searcher, ParseQuery("付款"), 10).hits;
  ASSERT_EQ(hits.size(), 2u);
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
  if (!snippet.hitLength) return snippet.text;
  std::string marked = snippet.text;
  marked.insert(snippet.hit + snippet.hitLength, "]");
  marked.insert(snippet.hit, "[");
  return marked;
}

TEST(SnippetTest, ThePartAroundTheFirstHitWithItsPlace) {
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
  const auto add = [&described](const std::string& part) { described += (described.empty() ? "" : " | ") + part; };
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
    AddFolder(Top(), "报告（草稿）");
    const char* texts[] = {"甲方的付款方式与交货日期", "方式：先付款，后交货", "The budget review is attached.",
                           "A review of the budget."};
    int32_t id = 0;
    for (const char* name : {"文一", "文二", "文三", "文四"}) {
      AddDoc(Top(), name, DtDoc, ++id);
      WriteFile(DocPath(name, id, DtDoc), texts[id - 1]);
    }
    CatchUpOptions options;
    options.filters.commands = {{".doc", {"cat", kFileArgument}}};
    ASSERT_EQ(Update(options).indexed, 4u);
  }
  SearchResult Search(const std::string& typed) {
    const NameIndex names(lib.Records());
    SearchResult result = SearchLibrary(names, &searcher, ParseQuery(typed), 100);
    for (const SearchHit& hit : result.hits) found.insert(names.Record(hit.entry).Mc);
    return result;
  }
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
    Xapian::WritableDatabase db(IndexFolder(), Xapian::DB_CREATE);
    Xapian::TermGenerator terms;
    terms.set_flags(Xapian::TermGenerator::FLAG_CJK_NGRAM);
    for (const IndexedDoc& file : IndexableDocuments(lib)) {
      struct stat st {};
      ASSERT_EQ(stat(file.file.c_str(), &st), 0);
      Xapian::Document doc;
      doc.add_value(0, file.file + '\0' + std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) + '.' +
                           std::to_string(st.st_mtim.tv_nsec) + '\0' + std::to_string(file.id));
      terms.set_document(doc);
      terms.index_text_without_positions(ReadFile(file.file));
      db.add_document(doc);
    }
  }
  // Without places a phrase is only its words, wherever they stand.
  EXPECT_EQ(Search("\"付款方式\"").hits.size(), 2u);
  CatchUpOptions options;
  options.filters.commands = {{".doc", {"cat", kFileArgument}}};
  EXPECT_EQ(Update(options).indexed, 4u);
  EXPECT_EQ(Search("\"付款方式\"").hits.size(), 1u);
  EXPECT_EQ(Update(options).unchanged, 4u);
}

TEST_F(SearchQueryLibraryTest, AnIndexThatCannotBeReadIsTold) {
  for (const std::string& name : FolderEntries(IndexFolder())) WriteFile(IndexFolder() + name, "damaged");
  ContentSearcher damaged(IndexFolder());
  EXPECT_EQ(damaged.Find(ParseQuery("付款"), 10).outcome, ContentFound::Unreadable);
  const NameIndex names(lib.Records());
  const SearchResult result = SearchLibrary(names, &damaged, ParseQuery("文一"), 10);
  EXPECT_EQ(result.outcome, SearchResult::IndexUnreadable);
  EXPECT_EQ(result.hits.size(), 1u);  // names are still found
}

}  // namespace
