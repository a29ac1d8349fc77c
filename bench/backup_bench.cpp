// Timed backup of a large library: the first backup against `cp -r` of the same
// document folder, and a second backup with nothing changed against the first.
// Usage: backup_bench [documents] [work folder]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "library/appfolder.h"
#include "library/backup.h"
#include "library/docfiles.h"
#include "library/library.h"
#include "store/records.h"

namespace fs = std::filesystem;

namespace {

double CpuSeconds() {
  struct rusage use {};
  ::getrusage(RUSAGE_SELF, &use);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// Wall-clock seconds of a step; cpu gets the processor time this process spent in it.
double Seconds(const std::function<void()>& step, double* cpu = nullptr) {
  ::sync();  // start every step with the previous one's writes on disk
  const double cpuStart = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  step();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (cpu) *cpu = CpuSeconds() - cpuStart;
  return wall;
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

int main(int argc, char** argv) {
  const int documents = argc > 1 ? std::atoi(argv[1]) : 10000;
  const fs::path work = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "pellico_backup_bench";
  fs::remove_all(work);
  const AppFolder folders{work.string() + "/"};
  RegisterRecordClasses();
  Library lib("Bench", folders.DataDir(), std::make_unique<TCodeList>());
  const fs::path library = lib.Folder();
  fs::create_directories(library);
  fs::create_directories(folders.TimedBackupDir());

  std::mt19937 rng(42);
  std::uniform_int_distribution<int> size(1024, 200 * 1024);
  std::string bytes(201 * 1024, '\0');  // each file starts at its own offset
  for (char& c : bytes) c = static_cast<char>(rng());
  long long total = 0;
  for (int i = 1; i <= documents; ++i) {
    auto ob = NewDocRecord("文档" + std::to_string(i), i % 3 ? DtDoc : DtXls, i);
    const int n = size(rng);
    std::ofstream(lib.DocFile(*ob), std::ios::binary).write(bytes.data() + i % 1024, n);
    total += n;
    lib.Records().AddOb(std::move(ob));
  }
  std::printf("library: %d documents, %.1f MB\n", documents, total / 1048576.0);

  // The machine and its disk are shared, and a copy right after another one finds
  // the disk still busy; so each round measures one of the two copies, from the same
  // start (earlier copies removed, everything on disk), and each figure is the
  // median of its rounds.
  constexpr int kRoundsEach = 3;
  std::vector<double> cp, first, second, secondCpu;
  for (int round = 0; round < 2 * kRoundsEach; ++round) {
    fs::remove_all(work / "cp-copy");
    fs::remove_all(folders.TimedBackupDir());
    fs::create_directories(folders.TimedBackupDir());
    if (round % 2 == 0) {
      cp.push_back(Seconds([&] {
        const std::string command = "cp -r " + Quote(library) + " " + Quote(work / "cp-copy");
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cp -r failed\n");
      }));
      std::printf("round %d: cp -r %.3f s\n", round + 1, cp.back());
    } else {
      FileStamp seen;
      const auto backup = [&] { TimedBackup(lib, folders.TimedBackupDir(), seen); };
      first.push_back(Seconds(backup));
      double cpu = 0;
      second.push_back(Seconds(backup, &cpu));
      secondCpu.push_back(cpu);
      std::printf("round %d: first backup %.3f s, second backup %.3f s (processor %.3f s)\n", round + 1, first.back(),
                  second.back(), cpu);
    }
  }
  const double cpMedian = Median(cp), firstMedian = Median(first), secondMedian = Median(second);
  std::printf("median cp -r:                    %8.3f s\n", cpMedian);
  std::printf("median first timed backup:       %8.3f s\n", firstMedian);
  std::printf("median second backup, no change: %8.3f s (processor time %.3f s)\n", secondMedian, Median(secondCpu));
  std::printf("first / cp -r:                   %8.3f (target <= 1.2)\n", firstMedian / cpMedian);
  std::printf("second / first:                  %8.3f (target <= 0.05)\n", secondMedian / firstMedian);

  fs::remove_all(work);
  return 0;
}
