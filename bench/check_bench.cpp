// The check of a library against its document folder: a library of 1,000,000 nodes
// (1,000 top-level folders of 899 folders and 100 documents each, Chinese names)
// with its 100,000 document files, measured side by side in one run.
//
//   load    = Library::Load of the library file
//   listing = one listing of the document folder with each file's size
//   check   = ReadLibraryTolerant and CheckLibrary, as "varnel-tool check" runs them,
//             divided by load + listing                             target <= 1.5
//
// Each figure is the median of several runs, the steps taking turns going first.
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
const char* const kName = "基准库";

double Seconds(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes the library file and its document files; the number of documents.
int MakeLibrary(const std::string& dataDir) {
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
  return id - 1;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterRecordClasses();
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "pellico_check_bench";
  fs::remove_all(work);
  const std::string dataDir = work.string() + "/";
  MakeFolder(dataDir);
  std::printf("making the library...\n");
  std::fflush(stdout);
  const int documents = MakeLibrary(dataDir);
  const std::string folder = dataDir + kName + "/";

  std::vector<double> load, listing, check;
  uintmax_t bytes = 0;
  int64_t records = 0;
  bool sound = false;
  const std::function<void()> steps[] = {
      [&] { load.push_back(Seconds([&] { Library::Load(kName, dataDir, false); })); },
      [&] {
        listing.push_back(Seconds([&] {
          bytes = 0;
          std::error_code ec;
          for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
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
      "%lld nodes, %d document files (%llu bytes): load %.1f ms, listing with sizes %.1f ms\n"
      "check %.1f ms = %.3f x (load + listing) (target <= 1.5); the library is %s\n",
      static_cast<long long>(records), documents, static_cast<unsigned long long>(bytes), l * 1e3, d * 1e3, c * 1e3,
      c / (l + d), sound ? "sound" : "NOT sound");
  fs::remove_all(work);
  return 0;
}
