// The check of a library against its document folder, on two libraries:
//
//   nodes   1,000,000 nodes (1,000 top-level folders of 899 folders and 100 documents
//           each, Chinese names) with its 100,000 document files: sound
//   alike   2,000,000 documents of one name and one id (a file of about 2 MB) whose
//           files are all missing: as many findings as records, twice over
//
// On both, first, varnel-tool run in child processes, each alone, so that its peak
// memory (the child's maxrss) is its own, and its time from start to end:
//   load    = varnel-tool stat: the library loaded and its nodes counted
//   check   = varnel-tool check, its report written to /dev/null
//   repair  = varnel-tool repair of a fresh copy of the file, then its report
// check and repair as ratios to the load: time (median) and peak memory (the largest
// of the runs)                                          target: memory <= 2 x load
//
// Then in this process, on the nodes library (the median of several runs, the steps
// taking turns going first):
//   load    = Library::Load of the library file
//   listing = one listing of the document folder with each file's size
//   check   = ReadLibraryTolerant and CheckLibrary, as "varnel-tool check" runs them,
//             divided by load + listing                             target <= 1.5
//
// Usage: check_bench [work folder]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "childrun.h"
#include "library/check.h"
#include "library/docfiles.h"
#include "library/library.h"
#include "platform/fsops.h"
#include "store/records.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTopFolders = 1000;
constexpr int kChildren = 999;  // of each top-level folder: every tenth a document, 100 in all
constexpr int kRounds = 5;
constexpr int kToolRounds = 3;
const char* const kName = "基准库";
const char* const kAlikeName = "同名库";
constexpr int kAlikeRecords = 2000000;

double Seconds(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes the library file and its document files.
void MakeLibrary(const std::string& dataDir) {
  Library lib(kName, dataDir, nullptr);
  MakeFolder(lib.Folder());
  int32_t id = 1;
  for (int top = 1; top <= kTopFolders; ++top) {
    auto folder = std::make_unique<TCodeOb>();
    folder->Mc = "资料分类" + std::to_string(top);
    folder->ChildList = std::make_unique<TCodeList>();
    for (int child = 1; child <= kChildren; ++child) {
      if (child % 10 == 9) {
        auto doc = NewDocRecord("合同文档" + std::to_string(id), child % 20 ? DtDoc : DtXls, id);
        std::ofstream(lib.DocFile(*doc), std::ios::binary) << "document " << id;
        folder->ChildList->AddOb(std::move(doc));
        ++id;
      } else {
        auto sub = std::make_unique<TCodeOb>();
        sub->Mc = "子目录" + std::to_string(child);
        sub->ChildList = std::make_unique<TCodeList>();
        folder->ChildList->AddOb(std::move(sub));
      }
    }
    lib.Records().AddOb(std::move(folder));
  }
  static_cast<void>(lib.Counter());
  lib.Records().GetAttOb()->ID = id;
  if (!lib.Save(false)) {
    std::fprintf(stderr, "cannot write %s\n", lib.File().c_str());
    std::exit(1);
  }
}

// Documents of one name and one id, without files.
void MakeAlikeLibrary(const std::string& dataDir) {
  Library lib(kAlikeName, dataDir, nullptr);
  MakeFolder(lib.Folder());
  for (int i = 0; i < kAlikeRecords; ++i) lib.Records().AddOb(NewDocRecord("a", DtDoc, 1));
  if (!lib.Save(false)) {
    std::fprintf(stderr, "cannot write %s\n", lib.File().c_str());
    std::exit(1);
  }
}

// The run, ending the benchmark when the tool did not exit as it should.
ChildRun Expect(const ChildRun& run, int exitCode, const std::string& what) {
  if (run.exitCode != exitCode) {
    std::fprintf(stderr, "varnel-tool %s exited with %d, not %d\n", what.c_str(), run.exitCode, exitCode);
    std::exit(1);
  }
  return run;
}

// Removes the files the repairs kept beside the library file; how many there were.
int RemoveKept(const std::string& dataDir, const std::string& name) {
  int kept = 0;
  for (const auto& entry : fs::directory_iterator(dataDir))
    if (entry.path().filename().string().rfind(name + ".xxk.before-repair-", 0) == 0) {
      fs::remove(entry.path());
      ++kept;
    }
  return kept;
}

double MedianSeconds(const std::vector<ChildRun>& runs) {
  std::vector<double> seconds;
  for (const ChildRun& run : runs) seconds.push_back(run.seconds);
  return Median(seconds);
}

long LargestPeak(const std::vector<ChildRun>& runs) {
  long peak = 0;
  for (const ChildRun& run : runs) peak = std::max(peak, run.peakKb);
  return peak;
}

// varnel-tool stat, check and repair on the library, each in a process of its own.
// exit: what check and repair exit with; repairs: whether the repair changes the file.
void ToolBench(const std::string& dataDir, const std::string& name, int exit, bool repairs) {
  const std::string file = dataDir + name + ".xxk";
  const std::string original = dataDir + "original.xxk";
  if (!CopyFileReplace(file, original)) {
    std::fprintf(stderr, "cannot copy %s\n", file.c_str());
    std::exit(1);
  }
  std::vector<ChildRun> load, check, repair;
  for (int round = 0; round < kToolRounds; ++round) {
    load.push_back(Expect(RunChild({VARNEL_TOOL_PATH, "stat", file}), 0, "stat"));
    check.push_back(Expect(RunChild({VARNEL_TOOL_PATH, "check", file}), exit, "check"));
    repair.push_back(Expect(RunChild({VARNEL_TOOL_PATH, "repair", file}), exit, "repair"));
    if ((RemoveKept(dataDir, name) > 0) != repairs) {
      std::fprintf(stderr, "the repair of %s %s\n", name.c_str(), repairs ? "changed nothing" : "changed the file");
      std::exit(1);
    }
    if (!CopyFileReplace(original, file)) {
      std::fprintf(stderr, "%s\n", LastFileError().c_str());
      std::exit(1);
    }
  }
  const double l = MedianSeconds(load);
  const long lPeak = LargestPeak(load);
  if (OwnPeakKb() * 4 > lPeak) {
    std::fprintf(stderr, "the benchmark took %ld MB itself: the children's peaks would count it\n", OwnPeakKb() >> 10);
    std::exit(1);
  }
  const auto ratios = [&](const char* what, const std::vector<ChildRun>& runs) {
    std::printf("         %-6s %6.0f ms = %.2f x load, peak %4ld MB = %.2f x load (target <= 2)\n", what,
                MedianSeconds(runs) * 1e3, MedianSeconds(runs) / l, LargestPeak(runs) >> 10,
                static_cast<double>(LargestPeak(runs)) / static_cast<double>(lPeak));
  };
  std::printf("%s (%llu bytes): load %.0f ms, peak %ld MB\n", name.c_str(),
              static_cast<unsigned long long>(fs::file_size(file)), l * 1e3, lPeak >> 10);
  ratios("check", check);
  ratios("repair", repair);
  std::fflush(stdout);
  fs::remove(original);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterRecordClasses();
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "pellico_check_bench";
  fs::remove_all(work);
  const std::string dataDir = work.string() + "/";
  MakeFolder(dataDir);
  std::printf("making the libraries...\n");
  InChild([&] { MakeLibrary(dataDir); });
  InChild([&] { MakeAlikeLibrary(dataDir); });

  // The tool first, while this process is small.
  std::printf("varnel-tool, each run a process of its own:\n");
  ToolBench(dataDir, kName, 0, false);
  ToolBench(dataDir, kAlikeName, 3, true);

  const std::string folder = dataDir + kName + "/";
  std::vector<double> load, listing, check;
  uintmax_t bytes = 0;
  int documents = 0;
  int64_t records = 0;
  bool sound = false;
  const std::function<void()> steps[] = {
      [&] { load.push_back(Seconds([&] { Library::Load(kName, dataDir, false); })); },
      [&] {
        listing.push_back(Seconds([&] {
          bytes = 0;
          documents = 0;
          std::error_code ec;
          for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec), ++documents)
            bytes += it->file_size(ec);
        }));
      },
      [&] {
        check.push_back(Seconds([&] {
          const LibraryRead read = ReadLibraryTolerant(kName, dataDir);
          const CheckReport report = CheckLibrary(*read.lib, read.damagedAt);
          records = report.records;
          sound = report.Sound();
        }));
      },
  };
  for (int round = 0; round < kRounds; ++round)
    for (size_t i = 0; i < 3; ++i) steps[(i + round) % 3]();

  const double l = Median(load), d = Median(listing), c = Median(check);
  std::printf(
      "in this process, %s: %lld nodes, %d document files (%llu bytes): load %.1f ms, listing with sizes %.1f ms\n"
      "check %.1f ms = %.3f x (load + listing) (target <= 1.5); the library is %s\n",
      kName, static_cast<long long>(records), documents, static_cast<unsigned long long>(bytes), l * 1e3, d * 1e3,
      c * 1e3, c / (l + d), sound ? "sound" : "NOT sound");
  fs::remove_all(work);
  return 0;
}
