// Search benchmark, three parts, each reported as ratios of one run:
//
//   names    a library of 1,000,000 nodes; 50 queries typed a keystroke at a time,
//            each answered by the name scan as the search line runs it. Median and
//            worst per query against the library's load (LoadFile)   target: each <= 30 ms
//            then the walk that gathers names and documents again after a change,
//            in all and its longest step (the window takes one or more per event)
//   content  10,000 real .doc and .xls files (copies of documents LibreOffice made
//            from generated Chinese and Latin text, kept in a cache folder between
//            runs): the catch-up of a new index against the text filters alone over
//            the same files                                            target <= 1.3
//            then 50 content queries over that index                  median <= 20 ms
//   changes  the workspace window on a library of 1,000,000 nodes: the longest event
//            on the interface thread while five renames are made, each followed
//            by a new walk over the records, with a search in the line and typing
//            going on; and how long after a change its results come   target <= 50 ms
//   window   the workspace window opening a library of those documents, with a
//            fresh index: the longest event on the interface thread while the
//            index is made and the search line is typed into          target <= 50 ms
//   tool     varnel-tool search on a library of 1,000,000 nodes whose document folder
//            is empty, against varnel-tool stat of it (its load), each run a process of
//            its own: the median time as a ratio to the load
//   every    20 libraries of 50,000 nodes, each with its index, searched at once as
//            the ledger does, nothing read before: the first library's results against
//            the same search of that library alone                    target <= 1.5
//            and all results against the sum of the 20 searched alone target <= 1.2
//            (then the next keystroke, each library kept, for information)
//
// Needs soffice (LibreOffice) the first time, to make the documents.
//   search_bench [DOCUMENTS [names|changes|content|window|tool|every]]
#include <malloc.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "childrun.h"
#include "library/appfolder.h"
#include "library/contentindex.h"
#include "library/docfiles.h"
#include "library/librariessearch.h"
#include "library/library.h"
#include "library/nodeops.h"
#include "library/search.h"
#include "library/searchwalk.h"
#include "panelwatch.h"
#include "platform/fsops.h"
#include "shell/appstate.h"
#include "store/records.h"
#include "store/storefile.h"
#include "workspace/searchline.h"
#include "workspace/workspacewindow.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

const char* const kChinese[] = {"合同", "付款", "交货", "预算", "财务", "审计", "发票", "项目", "工程", "质量",
                                "验收", "采购", "报告", "会议", "计划", "人员", "设备", "材料", "安全", "进度"};
const char* const kLatin[] = {"budget", "invoice",  "contract", "review",   "quarterly", "payment", "delivery",
                              "audit",  "schedule", "quality",  "supplier", "report",    "meeting", "safety"};

// Folders of 20 folders of 20 documents; names mix Chinese words, Latin words, numbers.
std::unique_ptr<TCodeList> MakeLibrary(int nodes) {
  auto lib = std::make_unique<TCodeList>();
  std::mt19937 random(7);
  int made = 0;
  int32_t id = 1;
  for (int top = 1; made < nodes; ++top) {
    TCodeOb& folder = AddNode(*lib, std::string(kChinese[top % 20]) + "资料" + std::to_string(top), 0, DtFolder);
    ++made;
    for (int sub = 1; sub <= 20 && made < nodes; ++sub) {
      TCodeOb& inner = AddNode(*folder.ChildList, std::to_string(2000 + sub) + " 年度", 0, DtFolder);
      ++made;
      for (int doc = 1; doc <= 20 && made < nodes; ++doc, ++made, ++id) {
        const std::string name = std::string(kChinese[random() % 20]) + kChinese[random() % 20] + " " +
                                 kLatin[random() % 14] + " " + std::to_string(id);
        AddNode(*inner.ChildList, name, id, doc % 4 ? DtDoc : DtXls);
      }
    }
  }
  return lib;
}

// What a user types, a keystroke at a time: 10 words of 5 steps.
std::vector<std::string> Keystrokes() {
  const std::vector<std::string> words = {"合同付款", "Budget 1", "审计报告",  "quarterly", "2005 年",
                                          "发票 inv", "资料123",  "xyz不存在", "safety 99", "工程质量"};
  std::vector<std::string> typed;
  for (const std::string& word : words) {
    std::vector<size_t> ends;  // character boundaries
    for (size_t i = 1; i <= word.size(); ++i)
      if (i == word.size() || (static_cast<unsigned char>(word[i]) & 0xC0) != 0x80) ends.push_back(i);
    for (size_t k = 0; k < 5; ++k)
      typed.push_back(word.substr(0, ends[std::min(ends.size() - 1, k * ends.size() / 5 + 1)]));
  }
  return typed;
}

void NameBench(const std::string& folder) {
  const std::string file = folder + "names.xxk";
  {
    auto lib = MakeLibrary(1000000);
    if (!SaveFile(*lib, file, kProgressMax, false)) std::exit(1);
  }
  auto list = std::make_unique<TCodeList>();
  auto t = Clock::now();
  LoadFile(*list, file, false);
  const double load = Ms(t);
  t = Clock::now();
  const NameIndex names(*list);
  const double fold = Ms(t);
  std::vector<double> times;
  size_t found = 0;
  for (const std::string& query : Keystrokes()) {
    t = Clock::now();
    found += SearchLibrary(names, nullptr, ParseQuery(query), 500).hits.size();
    times.push_back(Ms(t));
  }
  const double worst = *std::max_element(times.begin(), times.end());
  std::printf(
      "names:   %zu nodes, load %.0f ms; names folded once %.0f ms = %.3f x load\n"
      "         %zu queries (%zu rows): median %.2f ms = %.4f x load, worst %.2f ms = %.4f x load (target <= 30 ms)\n",
      names.Size(), load, fold, fold / load, times.size(), found, Median(times), Median(times) / load, worst,
      worst / load);
  // After each change the window walks the records again for the names and the
  // index's list of documents, a step at a time between its events.
  const Library lib("names", folder, std::move(list));
  t = Clock::now();
  SearchWalk walk(lib);
  double longestStep = 0;
  for (bool done = false; !done;) {
    const auto step = Clock::now();
    done = walk.Step();
    longestStep = std::max(longestStep, Ms(step));
  }
  const double walkMs = Ms(t);
  DocumentList gathered = walk.TakeDocuments();
  const size_t documents = gathered.docs.size();
  if (documents == 0) {
    std::fprintf(stderr, "the walk gathered no documents\n");
    std::exit(1);
  }
  t = Clock::now();
  const size_t files = IndexableDocuments(std::move(gathered)).size();
  std::printf(
      "         after a change, the walk for names and the %zu documents: %.0f ms = %.3f x load in all,\n"
      "         its longest step on the interface thread %.2f ms = %.4f x load; on the worker, their %zu files\n"
      "         found in the folder's listing: %.0f ms\n",
      documents, walkMs, walkMs / load, longestStep, longestStep / load, files, Ms(t));
  std::fflush(stdout);
  (void)DeleteFilePath(file);  // best effort: the benchmark's own scratch file
}

// Some words of both scripts, one text per document.
std::string MakeText(std::mt19937& random, int words) {
  std::string text;
  for (int i = 0; i < words; ++i) {
    text += random() % 2 ? kChinese[random() % 20] : kLatin[random() % 14];
    text += random() % 12 == 0 ? "。\n" : (random() % 2 ? " " : "");
  }
  return text;
}

// kDistinct documents of each kind made by LibreOffice into cache, once.
constexpr int kDistinct = 100;
bool MakeSources(const std::string& cache) {
  if (fs::exists(cache + "done")) return true;
  fs::remove_all(cache);
  fs::create_directories(cache + "txt");
  std::mt19937 random(11);
  for (int i = 0; i < kDistinct; ++i) {
    std::ofstream(cache + "txt/d" + std::to_string(i) + ".txt") << MakeText(random, 300);
    std::ofstream csv(cache + "txt/x" + std::to_string(i) + ".csv");
    for (int row = 0; row < 30; ++row) csv << MakeText(random, 3) << "," << random() % 10000 << "\n";
  }
  std::printf("making %d .doc and %d .xls with LibreOffice into %s ...\n", kDistinct, kDistinct, cache.c_str());
  std::fflush(stdout);
  const std::string run = "cd '" + cache +
                          "txt' && soffice --headless --convert-to doc --outdir .. d*.txt >/dev/null 2>&1 && "
                          "soffice --headless --convert-to 'xls:MS Excel 97' --infilter=CSV:44,34,76,1 --outdir .. "
                          "x*.csv >/dev/null 2>&1";
  if (std::system(run.c_str()) != 0) return false;
  std::ofstream(cache + "done") << "";
  return true;
}

// A library of count documents whose files are copies of the sources.
std::unique_ptr<Library> MakeDocLibrary(const std::string& cache, const std::string& dataDir, int count) {
  auto records = std::make_unique<TCodeList>();
  auto lib = std::make_unique<Library>("文档库", dataDir, std::move(records));
  MakeFolder(lib->Folder());
  tvrlist* folder = nullptr;
  for (int i = 0; i < count; ++i) {
    if (i % 100 == 0) folder = AddNode(lib->Records(), "目录" + std::to_string(i / 100), 0, DtFolder).ChildList.get();
    const TDocType kind = i % 2 ? DtXls : DtDoc;
    const std::string name = std::string(kind == DtDoc ? "文档" : "表格") + std::to_string(i);
    TCodeOb& record = AddNode(*folder, name, i + 1, kind);
    const std::string source =
        cache + (kind == DtDoc ? "d" : "x") + std::to_string(i / 2 % kDistinct) + (kind == DtDoc ? ".doc" : ".xls");
    fs::copy_file(source, lib->DocFile(record), fs::copy_options::overwrite_existing);
  }
  lib->Records().GetMaxId();
  static_cast<TAttOb*>(lib->Records().AttOb.get())->ID = count + 1;
  return lib;
}

void ContentBench(Library& lib) {
  const std::vector<IndexedDoc> docs = IndexableDocuments(lib);
  const TextFilters filters = TextFilters::Default();
  auto filtersAlone = [&] {
    const auto t = Clock::now();
    size_t bytes = 0;
    for (const IndexedDoc& doc : docs) bytes += ExtractText(filters, doc.file).text.size();
    return std::make_pair(Ms(t), bytes);
  };
  filtersAlone();  // the files read once, so that both runs find them in memory
  const auto [filterMs, bytes] = filtersAlone();
  const std::string index = SearchIndexFolder(lib);
  (void)DeleteFolderTree(index);  // an index from an earlier run, if there is one
  auto t = Clock::now();
  const CatchUpCounts counts = CatchUp(index, docs);
  const double indexMs = Ms(t);
  std::printf(
      "content: %zu files (%zu MB of text): filters alone %.0f ms, index made %.0f ms = %.3f x filters (target <= "
      "1.3); %zu indexed, %zu unreadable\n",
      docs.size(), bytes >> 20, filterMs, indexMs, indexMs / filterMs, counts.indexed, counts.unreadable.size());
  ContentSearcher searcher(index);
  std::vector<std::string> queries;
  for (int i = 0; i < 50; ++i) {
    if (i % 3 == 0)
      queries.push_back(kChinese[i % 20]);
    else if (i % 3 == 1)
      queries.push_back(kLatin[i % 14]);
    else
      queries.push_back(std::string(kLatin[i % 14]) + " " + kChinese[(i * 7) % 20]);
  }
  std::vector<double> times;
  size_t found = 0;
  for (const std::string& query : queries) {
    t = Clock::now();
    found += searcher.Find(ParseQuery(query), 100).hits.size();
    times.push_back(Ms(t));
  }
  std::printf(
      "         %zu content queries (%zu hits, at most 100 each): median %.2f ms (target <= 20), worst %.2f ms\n",
      times.size(), found, Median(times), *std::max_element(times.begin(), times.end()));
  std::fflush(stdout);
}

// The longest time the interface thread spent on one event.
class TimedApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_++ > 0) {
      const bool done = QApplication::notify(receiver, event);
      --depth_;
      return done;
    }
    const auto t = Clock::now();
    const bool done = QApplication::notify(receiver, event);
    const double ms = Ms(t);
    --depth_;
    if (measuring && ms > longest) {
      longest = ms;
      longestType = event->type();
    }
    return done;
  }
  bool measuring = false;
  double longest = 0;
  int longestType = 0;

 private:
  int depth_ = 0;
};

// The user typing into the window's search line, a keystroke every 30 ms.
class Typist {
 public:
  explicit Typist(TTxtFrm* frm) : typed_(Keystrokes()) {
    QObject::connect(&timer_, &QTimer::timeout, [this, frm] {
      frm->findChild<TSearchLine*>("SearchLine")
          ->Edit->setText(QString::fromStdString(typed_[count_++ % typed_.size()]));
    });
    timer_.start(30);
  }
  size_t Stop() {
    timer_.stop();
    return count_;
  }

 private:
  const std::vector<std::string> typed_;
  size_t count_ = 0;
  QTimer timer_;
};

// Closes the workspace window without saving its library.
void CloseWindow(TTxtFrm* frm) {
  App().SaveOnClose = false;
  frm->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void WindowBench(TimedApp& qapp, std::unique_ptr<Library> lib) {
  (void)DeleteFolderTree(SearchIndexFolder(*lib));  // an index from an earlier run, if there is one
  PanelWatch frame(MainFrame::kSearchPanel);
  AppState& app = App();
  app.MainFrm = &frame;
  app.CurLib = std::move(lib);
  const auto t = Clock::now();
  auto* frm = new TTxtFrm(App().CurLib.get());  // opening the window starts the index's catch-up
  frm->resize(1000, 700);
  frm->show();
  QApplication::processEvents();
  const double opened = Ms(t);
  qapp.measuring = true;
  // Meanwhile the user types and clears the search line.
  Typist typist(frm);
  while (!frame.done) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  const size_t next = typist.Stop();
  const double indexed = Ms(t);
  qapp.measuring = false;
  CloseWindow(frm);
  std::printf(
      "window:  opened and shown in %.0f ms; then the index made in the background in %.0f ms while %zu searches "
      "were typed; longest event on the interface thread meanwhile %.1f ms (type %d; target <= 50 ms)\n",
      opened, indexed, next, qapp.longest, qapp.longestType);
  std::fflush(stdout);
  app.MainFrm = nullptr;
}

void ChangesBench(TimedApp& qapp, const std::string& dataDir) {
  PanelWatch frame(MainFrame::kSearchPanel);
  AppState& app = App();
  app.MainFrm = &frame;
  auto t = Clock::now();
  app.CurLib = std::make_unique<Library>("changes", dataDir, MakeLibrary(1000000));
  const double made = Ms(t);
  auto* frm = new TTxtFrm(App().CurLib.get());
  frm->resize(1000, 700);
  frm->show();
  const auto* slices = frm->findChild<QTimer*>("SearchSlices");
  const auto walked = [slices] {
    while (slices->isActive()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  };
  walked();  // the walk on opening
  qapp.measuring = true;
  frm->findChild<TSearchLine*>("SearchLine")->Edit->setText("合同付款");
  Typist typist(frm);
  std::vector<double> results;
  auto& folder = static_cast<TCodeOb&>(*app.CurLib->Records().ObAt(0));
  for (int change = 0; change < 5; ++change) {
    t = Clock::now();
    QTimer::singleShot(0, [&] { RenameNode(*app.CurLib, folder, "改名" + std::to_string(change)); });
    while (!slices->isActive()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    walked();
    results.push_back(Ms(t));
  }
  const size_t next = typist.Stop();
  qapp.measuring = false;
  CloseWindow(frm);
  std::printf(
      "changes: 1000000 nodes made in %.0f ms; 5 renames with a search in the line and %zu keystrokes meanwhile:\n"
      "         results after a change in %.0f ms (median) = %.3f x making; longest event on the interface "
      "thread %.1f ms (type %d; target <= 50 ms)\n",
      made, next, Median(results), Median(results) / made, qapp.longest, qapp.longestType);
  std::fflush(stdout);
  app.MainFrm = nullptr;
  app.CurLib.reset();
  qapp.longest = 0;
}

// The median time of varnel-tool runs, ending the benchmark when one fails.
double ToolMedian(const std::vector<std::string>& args, int runs) {
  std::vector<double> seconds;
  for (int i = 0; i < runs; ++i) {
    const ChildRun run = RunChild(args);
    if (run.exitCode != 0) {
      std::fprintf(stderr, "varnel-tool %s exited with %d\n", args[1].c_str(), run.exitCode);
      std::exit(1);
    }
    seconds.push_back(run.seconds);
  }
  return Median(seconds);
}

void ToolBench(const AppFolder& folders) {
  const std::string name = "工具";
  const std::string file = folders.DataDir() + name + ".xxk";
  if (!SaveFile(*MakeLibrary(1000000), file, kProgressMax, false)) std::exit(1);
  MakeFolder(folders.DataDir() + name + "/");
  const double load = ToolMedian({VARNEL_TOOL_PATH, "stat", file}, 3);
  const double search = ToolMedian({VARNEL_TOOL_PATH, "search", file, "合同付款"}, 3);
  if (!fs::is_directory(folders.SearchIndexDir(name))) {
    std::fprintf(stderr, "varnel-tool search made no index\n");
    std::exit(1);
  }
  std::printf(
      "tool:    varnel-tool search, 1000000 nodes, the document folder empty: %.0f ms = %.2f x varnel-tool stat "
      "(%.0f ms)\n",
      search * 1e3, search / load, load * 1e3);
  std::fflush(stdout);
}

// The ledger's search over 20 libraries, each of 50,000 nodes with an index of its own.
void EveryLibraryBench(const AppFolder& folders) {
  constexpr int kLibraries = 20;
  constexpr int kNodes = 50000;
  const SearchQuery query = ParseQuery("合同付款");
  std::vector<LibraryToSearch> libraries;
  for (int i = 1; i <= kLibraries; ++i) {
    const std::string name = "库" + std::to_string(i);
    if (!SaveFile(*MakeLibrary(kNodes), folders.LibraryFile(name), kProgressMax, false)) {
      std::fprintf(stderr, "cannot write %s\n", folders.LibraryFile(name).c_str());
      std::exit(1);
    }
    MakeFolder(folders.LibraryFolder(name));
    std::unique_ptr<Library> lib = Library::Load(name, folders.DataDir(), false);
    CatchUp(SearchIndexFolder(*lib), IndexableDocuments(*lib));
    libraries.push_back({name, std::nullopt});
  }
  // Each measured search starts with nothing read: a search object of its own.
  const auto timed = [&](const std::vector<LibraryToSearch>& which, double* first) {
    size_t found = 0;
    double all = 0;
    {
      LibrariesSearch search(folders.DataDir());
      const auto from = Clock::now();
      search.Search(which, query, 200, [&](LibraryResults results) {
        if (first && found == 0 && results.library == which.front().name) *first = Ms(from);
        found += results.found.size();
      });
      all = Ms(from);
    }
    // What the search held goes back to the system, so that every measured search
    // starts with the same heap and faults in the memory it takes, as the first did.
    malloc_trim(0);
    if (found == 0) {
      std::fprintf(stderr, "the search of %s found nothing\n", which.front().name.c_str());
      std::exit(1);
    }
    return all;
  };
  std::vector<double> firsts, alls, singleFirst, sums;
  for (int round = 0; round < 3; ++round) {
    double first = 0;
    alls.push_back(timed(libraries, &first));
    firsts.push_back(first);
    double sum = 0;
    for (const LibraryToSearch& library : libraries) sum += timed({library}, nullptr);
    sums.push_back(sum);
    singleFirst.push_back(timed({libraries.front()}, nullptr));
  }
  LibrariesSearch kept(folders.DataDir());
  kept.Search(libraries, query, 200, [](LibraryResults) {});
  const auto from = Clock::now();
  kept.Search(libraries, ParseQuery("合同付款1"), 200, [](LibraryResults) {});
  const double warm = Ms(from);
  std::printf(
      "every library: %d libraries of %d nodes: first results %.1f ms = %.2f x one library alone (%.1f ms, target "
      "<= 1.5)\n"
      "               all results %.1f ms = %.2f x the sum of each alone (%.1f ms, target <= 1.2); the next "
      "keystroke %.1f ms\n",
      kLibraries, kNodes, Median(firsts), Median(firsts) / Median(singleFirst), Median(singleFirst), Median(alls),
      Median(alls) / Median(sums), Median(sums), warm);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TimedApp qapp(argc, argv);
  RegisterRecordClasses();
  const int documents = argc > 1 ? std::atoi(argv[1]) : 10000;
  // One part alone when named: names, changes, content, window or tool.
  const std::string only = argc > 2 ? argv[2] : "";
  const auto runs = [&](const char* part) { return only.empty() || only == part; };
  std::string pattern = (fs::temp_directory_path() / "pellico-searchbench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const AppFolder folders{pattern + "/"};
  MakeFolder(folders.DataDir());
  App().AppDir = folders.dir;

  if (runs("names")) NameBench(folders.dir);
  if (runs("changes")) ChangesBench(qapp, folders.DataDir());
  if (runs("tool")) ToolBench(folders);
  if (runs("every")) EveryLibraryBench(folders);
  const std::string cache = (fs::temp_directory_path() / "pellico-searchbench-documents/").string();
  if ((runs("content") || runs("window")) && !MakeSources(cache)) {
    std::fprintf(stderr, "soffice could not make the documents\n");
    return 1;
  }
  if (runs("content")) ContentBench(*MakeDocLibrary(cache, folders.DataDir(), documents));
  if (runs("window")) WindowBench(qapp, MakeDocLibrary(cache, folders.DataDir(), documents));
  App().Reset();
  fs::remove_all(pattern);
  return 0;
}
