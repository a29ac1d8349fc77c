// Store benchmark: libraries of 100,000 and 1,000,000 nodes (folders of 20 documents,
// three levels, Chinese names), timed against zlib alone on the same bytes.
//
//   load   = LoadFile time / time zlib needs to inflate the same file (output buffer included)
//   save   = SaveFile time / time zlib needs to compress the same stream at level 1
//   memory = peak resident memory a load adds / uncompressed stream size
//
// Then the hostile files of tests/store/hostilefiles.h, about a megabyte each, against
// a library whose file is as large: their load time and peak memory over the library's.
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

#include "benchsupport.h"
#include "hostilefiles.h"
#include "store/records.h"
#include "store/storefile.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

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
// at its peak. Prints "inflate-seconds load-seconds peak-bytes loaded", loaded 0 when
// the load refused the file.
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
  int loaded = 1;
  try {
    if (!LoadFile(lib, path, false)) return 1;
  } catch (const StoreError&) {
    loaded = 0;
  }
  double load = Seconds(t);
  long peak = StatusKb("VmHWM:");
  std::printf("%.6f %.6f %ld %d\n", inflate, load, (peak - before) * 1024, loaded);
  return 0;
}

struct LoadRun {
  double inflate = 0, load = 0, peakBytes = 0;
  int loaded = 0;
};

LoadRun RunLoadChild(const char* self, const std::string& path) {
  std::string command = std::string("'") + self + "' --measure-load '" + path + "'";
  LoadRun r;
  FILE* child = popen(command.c_str(), "r");
  if (!child || std::fscanf(child, "%lf %lf %lf %d", &r.inflate, &r.load, &r.peakBytes, &r.loaded) != 4) {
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

void Save(TCodeList& lib, const std::string& path) {
  if (!SaveFile(lib, path, kDefaultProgressMax, false)) {
    std::fprintf(stderr, "save failed: %s\n", LastSaveError().c_str());
    std::exit(1);
  }
}

Figures Measure(const char* self, int nodes, int runs, const std::string& dir) {
  const std::string path = dir + "/bench-" + std::to_string(nodes) + ".xxk";
  std::unique_ptr<TCodeList> lib = MakeLibrary(nodes);
  Save(*lib, path);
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

// Medians of the time and peak memory of loads of the file at path.
LoadRun MedianLoad(const char* self, const std::string& path, int runs) {
  std::vector<double> load, peak;
  LoadRun r;
  for (int i = 0; i < runs; ++i) {
    r = RunLoadChild(self, path);
    load.push_back(r.load);
    peak.push_back(r.peakBytes);
  }
  r.load = Median(load);
  r.peakBytes = Median(peak);
  return r;
}

// The hostile files against a library of the same file size.
void MeasureHostileFiles(const char* self, int runs, const std::string& dir) {
  std::vector<HostileFile> files = HostileFiles(size_t(224) << 20);
  const std::string path = dir + "/bench-hostile.xxk";
  // The library's size in nodes, scaled from that of a first one.
  const int probeNodes = 100000;
  Save(*MakeLibrary(probeNodes), path);
  const double bytesPerNode = static_cast<double>(std::filesystem::file_size(path)) / probeNodes;
  const int nodes = static_cast<int>(static_cast<double>(files.front().bytes.size()) / bytesPerNode);
  Save(*MakeLibrary(nodes), path);
  const size_t libraryBytes = std::filesystem::file_size(path);
  const LoadRun library = MedianLoad(self, path, runs);
  std::printf("\nhostile files against a library of %d nodes in %zu bytes (load %.3f s, peak %.1f MB):\n", nodes,
              libraryBytes, library.load, library.peakBytes / 1e6);
  std::printf("%-34s %9s %8s %8s %6s %7s %s\n", "file", "bytes", "load s", "peak MB", "time", "memory", "outcome");
  for (const HostileFile& f : files) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << f.bytes;
    LoadRun r = MedianLoad(self, path, runs);
    std::printf("%-34s %9zu %8.3f %8.1f %6.2f %7.2f %s\n", f.kind, f.bytes.size(), r.load, r.peakBytes / 1e6,
                r.load / library.load, r.peakBytes / library.peakBytes, r.loaded ? "loaded" : "refused");
    std::fflush(stdout);
  }
  std::filesystem::remove(path);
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
  MeasureHostileFiles(self.c_str(), runs, dir);
  return 0;
}
