// Store benchmark: libraries of 100,000 and 1,000,000 nodes (folders of 20 documents,
// three levels, Chinese names), timed against zlib alone on the same bytes.
//
//   load   = LoadFile time / time zlib needs to inflate the same file (output buffer included)
//   save   = SaveFile time / time zlib needs to compress the same stream at level 1
//   memory = peak resident memory a load adds / uncompressed stream size
//
// Each figure is the median of several runs. Loads run in a fresh child process (this
// program with --measure-load FILE), as when a library is opened after start, which
// also times zlib's inflate there and measures the load's memory from the resident
// size before it to the high-water mark after it. Saves run in this process, on the
// library it keeps, as a program saves the library it has open.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "store/records.h"
#include "store/storefile.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::unique_ptr<TCodeOb> Node(const std::string& mc, int32_t id, TDocType style) {
  auto ob = std::make_unique<TCodeOb>();
  ob->Mc = mc;
  ob->ID = id;
  ob->NodeStyle = style;
  if (style == DtFolder) ob->ChildList = std::make_unique<TCodeList>();
  return ob;
}

// Top-level folders holding folders of 20 documents each, until `nodes` nodes exist.
std::unique_ptr<TCodeList> MakeLibrary(int nodes) {
  auto lib = std::make_unique<TCodeList>();
  int made = 0;
  int32_t id = 1;
  for (int top = 1; made < nodes; ++top) {
    TCodeOb* folder = static_cast<TCodeOb*>(lib->ObAt(lib->AddOb(Node("资料分类" + std::to_string(top), 0, DtFolder))));
    ++made;
    for (int sub = 1; sub <= 20 && made < nodes; ++sub) {
      auto* inner = static_cast<TCodeOb*>(
          folder->ChildList->ObAt(folder->ChildList->AddOb(Node("子目录" + std::to_string(sub), 0, DtFolder))));
      ++made;
      for (int doc = 1; doc <= 20 && made < nodes; ++doc, ++made, ++id) {
        inner->ChildList->AddOb(Node("工作报告" + std::to_string(id), id, doc % 4 ? DtDoc : DtXls));
      }
    }
  }
  auto att = std::make_unique<TAttOb>();
  att->ID = id;
  lib->AttOb = std::move(att);
  return lib;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

// Child, a fresh process as when a library is opened after start: times zlib
// inflating the file and then LoadFile of it, and the resident memory the load adds
// at its peak. Prints "inflate-seconds load-seconds peak-bytes".
int MeasureLoad(const char* path) {
  RegisterRecordClasses();
  TCodeList warm;  // the code page tables and the registry exist before the measure
  warm.AddOb(std::make_unique<TCodeOb>());
  warm.GetObject(0)->Mc = "预热";
  std::string file = ReadAll(path);
  uLongf size = 0;
  for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<unsigned char>(file[i]);
  auto t = Clock::now();
  {
    std::unique_ptr<char[]> out(new char[size]);
    uncompress(reinterpret_cast<Bytef*>(out.get()), &size, reinterpret_cast<const Bytef*>(file.data() + 4),
               file.size() - 4);
  }
  double inflate = Seconds(t);
  std::string().swap(file);
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  long before = StatusKb("VmRSS:");
  TCodeList lib;
  t = Clock::now();
  if (!LoadFile(lib, path, false)) return 1;
  double load = Seconds(t);
  long peak = StatusKb("VmHWM:");
  std::printf("%.6f %.6f %ld\n", inflate, load, (peak - before) * 1024);
  return 0;
}

struct LoadRun {
  double inflate = 0, load = 0, peakBytes = 0;
};

LoadRun RunLoadChild(const char* self, const std::string& path) {
  std::string command = std::string("'") + self + "' --measure-load '" + path + "'";
  LoadRun r;
  FILE* child = popen(command.c_str(), "r");
  if (!child || std::fscanf(child, "%lf %lf %lf", &r.inflate, &r.load, &r.peakBytes) != 3) {
    std::fprintf(stderr, "the load measure failed\n");
    std::exit(1);
  }
  pclose(child);
  return r;
}

struct Figures {
  double load, save, memory;
  size_t fileBytes, streamBytes;
  double loadSeconds, saveSeconds;
};

Figures Measure(const char* self, int nodes, int runs, const std::string& dir) {
  const std::string path = dir + "/bench-" + std::to_string(nodes) + ".xxk";
  std::unique_ptr<TCodeList> lib = MakeLibrary(nodes);
  if (!SaveFile(*lib, path, kDefaultProgressMax, false)) {
    std::fprintf(stderr, "save failed: %s\n", LastSaveError().c_str());
    std::exit(1);
  }
  const std::string file = ReadAll(path);
  uLongf streamSize = 0;
  for (int i = 3; i >= 0; --i) streamSize = (streamSize << 8) | static_cast<unsigned char>(file[i]);
  std::string stream(streamSize, '\0');
  uncompress(reinterpret_cast<Bytef*>(stream.data()), &streamSize, reinterpret_cast<const Bytef*>(file.data() + 4),
             file.size() - 4);

  std::vector<double> loadRatio, saveRatio, memory, loadSeconds, saveSeconds;
  for (int r = 0; r < runs; ++r) {
    LoadRun l = RunLoadChild(self, path);
    loadRatio.push_back(l.load / l.inflate);
    loadSeconds.push_back(l.load);
    memory.push_back(l.peakBytes / static_cast<double>(stream.size()));

    auto t = Clock::now();
    {
      uLongf n = compressBound(stream.size());
      std::unique_ptr<char[]> out(new char[n]);
      compress2(reinterpret_cast<Bytef*>(out.get()), &n, reinterpret_cast<const Bytef*>(stream.data()), stream.size(),
                1);
    }
    double deflate = Seconds(t);
    t = Clock::now();
    SaveFile(*lib, path, kDefaultProgressMax, false);
    saveSeconds.push_back(Seconds(t));
    saveRatio.push_back(saveSeconds.back() / deflate);
  }
  std::filesystem::remove(path);
  return {Median(loadRatio), Median(saveRatio),   Median(memory),     file.size(),
          stream.size(),     Median(loadSeconds), Median(saveSeconds)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--measure-load") == 0) return MeasureLoad(argv[2]);
  RegisterRecordClasses();
  int runs = 5;
  std::vector<int> sizes{100000, 1000000};
  std::string dir = std::filesystem::temp_directory_path().string();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--nodes") == 0 && i + 1 < argc) {
      sizes = {std::atoi(argv[++i])};
    } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
      dir = argv[++i];
    } else {
      std::fprintf(stderr, "usage: store_bench [--runs N] [--nodes N] [--dir FOLDER]\n");
      return 1;
    }
  }
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::printf("targets: load <= 2.0, save <= 1.5, memory <= 2.0; medians of %d runs\n", runs);
  std::printf("%9s %11s %11s %6s %6s %6s %8s %8s\n", "nodes", "file", "stream", "load", "save", "memory", "load s",
              "save s");
  for (int nodes : sizes) {
    Figures f = Measure(self.c_str(), nodes, runs, dir);
    std::printf("%9d %11zu %11zu %6.2f %6.2f %6.2f %8.3f %8.3f\n", nodes, f.fileBytes, f.streamBytes, f.load, f.save,
                f.memory, f.loadSeconds, f.saveSeconds);
    std::fflush(stdout);
  }
  return 0;
}
