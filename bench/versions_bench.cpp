// The version store on two documents:
//
//   space    a 1.5 MB file, a picture's compressed (random) bytes and then text, captured,
//            then one word of its text changed and captured again, at several places:
//            new bytes stored / file size (the largest of the edits)   target <= 0.05
//            and the same in a .doc of about 200 KB, its text in UTF-16       target <= 0.3
//   restore  a 10 MB document with two versions, put back one and then the other:
//            RestoreTo (the version read and checked, the present captured first, the
//            version written atomically) / copying the file and flushing the copy to
//            disk, as the restore flushes (medians of the rounds)          target <= 2
//            The file is captured after each restore, untimed, as the watcher captures
//            every change: the restore finds the present in the history by its stamp.
//   sweep    a library of 100,000 documents whose history is up to date: SweepVersions,
//            which finds nothing changed / listing the folder with each file's size
//            (readdir and a stat of each file) (medians of the rounds)  target <= 1.2
//   capture  100 saves from outside, a second apart, taking turns on six documents, two
//            saved each way: a temporary file renamed over it, written in place,
//            written in place while its lock file .~lock.NAME# is there. A
//            VersionWatcher with the program's timing runs in the event loop. Every
//            save must become a version of its own within 10 s of its end: the
//            worst delay is reported, and a save missed or late fails the benchmark.
//
// Usage: versions_bench [work folder]
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "benchsupport.h"
#include "library/library.h"
#include "library/versioncapture.h"
#include "library/versionstore.h"
#include "platform/fsops.h"
#include "platform/sha256.h"
#include "workspace/versionwatcher.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;
constexpr int kSweptDocuments = 100000;
constexpr int kSaves = 100;
constexpr auto kLongestDelay = std::chrono::seconds(10);

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "versions_bench: %s\n", why.c_str());
  std::exit(1);
}

double Seconds(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

// Text of a contract, each line its own.
std::string Text(size_t size) {
  std::string text;
  for (int n = 1; text.size() < size; ++n)
    text += "第" + std::to_string(n) + "条 甲方应于交货后" + std::to_string(n % 60 + 10) +
            "日内付款; the buyer pays within " + std::to_string(n % 60 + 10) + " days of delivery.\n";
  text.resize(size);
  return text;
}

void Write(const std::string& path, const std::string& bytes) {
  if (!WriteFileAtomic(path, bytes)) Fail(LastFileError());
}

void Capture(VersionStore& store, int32_t id, const std::string& path) {
  if (store.Capture(id, path, VersionSource::Change) != VersionStore::Captured::New)
    Fail("no new version of " + path + ": " + store.Error());
}

// Text as an old Word file keeps it: UTF-16, little-endian.
std::string Utf16(const std::string& text) {
  const std::u16string wide = QString::fromStdString(text).toStdU16String();
  std::string bytes;
  for (const char16_t c : wide) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// The largest share of the file that one word changed in its text had to store, at
// each of the places (the first word at or after each).
double SpaceOfAWord(const std::string& path, std::string content, const std::string& word,
                    const std::string& replacement, std::initializer_list<size_t> places) {
  VersionStore store(path.substr(0, path.rfind('/') + 1));
  Write(path, content);
  Capture(store, 1, path);
  double largest = 0;
  for (const size_t at : places) {
    const size_t found = content.find(word, at);
    if (found == std::string::npos) Fail("no word to change at " + std::to_string(at));
    content.replace(found, word.size(), replacement);
    Write(path, content);
    const int64_t before = store.StoredBytes();
    Capture(store, 1, path);
    const double share = double(store.StoredBytes() - before) / double(content.size());
    if (share <= 0) Fail("the edit stored nothing");
    std::printf("  word at %7zu: %7lld new bytes stored, %.4f of the file\n", found,
                static_cast<long long>(store.StoredBytes() - before), share);
    largest = std::max(largest, share);
  }
  return largest;
}

void CopyAndFlush(const std::string& from, const std::string& to) {
  if (!CopyFileReplace(from, to)) Fail(LastFileError());
  const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) Fail(to + ": cannot flush");
  ::close(fd);
}

double RestoreOverCopy(const std::string& folder) {
  // A document much like a .docx: mostly compressed parts, some text.
  VersionStore store(folder);
  const std::string path = folder + "报告_2.docx", copy = folder + "copy.docx";
  const std::string first = RandomBytes(8 * 1024 * 1024, 2) + Text(2 * 1024 * 1024);
  std::string second = first;
  second.replace(second.size() / 2, 100, RandomBytes(100, 3));
  Write(path, first);
  Capture(store, 2, path);
  Write(path, second);
  Capture(store, 2, path);
  const std::string hashes[] = {Sha256Hex(first), Sha256Hex(second)};

  std::vector<double> restores, copies;
  for (int round = 0; round < kRounds; ++round) {
    const int32_t k = round % 2 + 1;  // the version the file does not hold
    restores.push_back(Seconds([&] {
      if (!store.RestoreTo(2, k, path)) Fail("restore: " + store.Error());
    }));
    if (Sha256HexOfFile(path) != hashes[k - 1]) Fail("the restore left other content");
    // As the watcher does after every change to the file.
    if (store.CaptureIfChanged(2, path, VersionSource::Change) == VersionStore::Captured::Failed) Fail(store.Error());
    copies.push_back(Seconds([&] { CopyAndFlush(path, copy); }));
    std::printf("round %d: restore %.4f s, copy %.4f s\n", round + 1, restores.back(), copies.back());
  }
  const double restore = Median(restores), copied = Median(copies);
  if (copied <= 0) Fail("the copy took no time");
  std::printf("median restore of 10 MB:        %8.4f s\n", restore);
  std::printf("median copy of 10 MB:           %8.4f s\n", copied);
  return restore / copied;
}

// Writes bytes into the file at path as it stands, as a program that saves in place does.
void WriteInPlace(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    Fail(path + ": cannot write in place");
  ::close(fd);
}

// A library of kSweptDocuments documents, 1,000 to a folder, each file's history up
// to date: one version, the file seen as it is. The index is written as a sweep
// leaves it; a sweep would first capture every document one by one. The documents
// hold one content, so that their versions share one object: a sweep reads none.
std::unique_ptr<Library> SweptLibrary(const std::string& dataDir) {
  auto lib = std::make_unique<Library>("基准库", dataDir, nullptr);
  MakeFolder(lib->Folder());
  const std::string store = lib->Folder() + kVersionFolderName + "/";
  MakeFolder(store);
  VersionObjects objects(store);
  VersionIndex index;
  const std::string content = "合同文档\n";
  const std::optional<VersionObjects::Stored> stored = objects.Put(content);
  if (!stored) Fail(objects.Error());
  TCodeOb* folder = nullptr;
  for (int32_t id = 1; id <= kSweptDocuments; ++id) {
    if (id % 1000 == 1) folder = &AddNode(lib->Records(), "资料分类" + std::to_string(id / 1000 + 1), 0, DtFolder);
    const TCodeOb& record = AddNode(*folder->ChildList, "合同文档" + std::to_string(id), id, DtDoc);
    const std::string file = lib->DocFile(record);
    WriteInPlace(file, content);  // not atomically: a fixture needs no flush of each file
    const FileStamp stamp = StampOf(file);
    Version version;
    version.k = 1;
    version.time = VersionStore::SystemClock();
    version.size = static_cast<int64_t>(content.size());
    version.sha256 = stored->hash;  // one chunk, the whole content
    version.file = FileNamePart(file);
    version.source = VersionSource::Sweep;
    version.chunks = {stored->hash};
    index[id] = {{version}, SeenFile{stamp.size, stamp.modifiedNs, stamp.inode, stored->hash}};
  }
  if (!objects.Sync()) Fail(objects.Error());
  Write(store + "index.json", IndexText(index));
  return lib;
}

// The folder's regular files, each with its size, as a listing with sizes gets them.
int ListWithSizes(const std::string& folder, int64_t& bytes) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) Fail(folder + ": cannot be listed");
  int files = 0;
  bytes = 0;
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st {};
    if (::stat((folder + entry->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      ++files;
      bytes += st.st_size;
    }
  }
  ::closedir(dir);
  return files;
}

double SweepOverListing(const std::string& dataDir) {
  std::printf("sweep: making a library of %d documents with their history...\n", kSweptDocuments);
  std::fflush(stdout);
  const std::unique_ptr<Library> lib = SweptLibrary(dataDir);
  lib->Versions();  // the index read, as the window that sweeps has it
  std::vector<double> sweeps, listings;
  for (int round = 0; round < kRounds; ++round) {
    int64_t bytes = 0;
    int files = 0;
    listings.push_back(Seconds([&] { files = ListWithSizes(lib->Folder(), bytes); }));
    if (files != kSweptDocuments) Fail("the listing found " + std::to_string(files) + " files");
    std::vector<const TCodeOb*> captured;
    sweeps.push_back(Seconds([&] { captured = SweepVersions(*lib); }));
    if (!captured.empty())
      Fail("a sweep of the unchanged library took " + std::to_string(captured.size()) + " versions");
    std::printf("round %d: sweep %.4f s, listing %.4f s\n", round + 1, sweeps.back(), listings.back());
  }
  // The sweeps looked at the files: one written since is found.
  const TCodeOb* document = VersionedDocument(*lib, kSweptDocuments / 2);
  Write(lib->DocFile(*document), "changed");
  const std::vector<const TCodeOb*> captured = SweepVersions(*lib);
  if (captured.size() != 1 || captured[0] != document) Fail("the sweep did not find the one file changed");
  const double sweep = Median(sweeps), listing = Median(listings);
  if (listing <= 0) Fail("the listing took no time");
  std::printf("median sweep of %d documents: %8.4f s\n", kSweptDocuments, sweep);
  std::printf("median listing with sizes:      %8.4f s\n", listing);
  return sweep / listing;
}

// One save from outside: the content written and when the writing ended.
struct Save {
  std::string sha256;
  Clock::time_point end;
};

// The ways a program saves a document's file at path.
using SaveWay = std::function<void(const std::string& path, const std::string& content)>;

void RenamedOver(const std::string& path, const std::string& content) {
  const std::string temp = path.substr(0, path.rfind('/') + 1) + "lu" + std::to_string(::getpid()) + ".tmp";
  WriteInPlace(temp, content);
  if (!RenamePath(temp, path)) Fail(LastFileError());
}

void InPlace(const std::string& path, const std::string& content) { WriteInPlace(path, content); }

// In place in two writes a moment apart, while the lock file is there.
void BesideALockFile(const std::string& path, const std::string& content) {
  const size_t slash = path.rfind('/') + 1;
  const std::string lock = path.substr(0, slash) + ".~lock." + path.substr(slash) + "#";
  Write(lock, "benchmark,host");
  WriteInPlace(path, std::string_view(content).substr(0, content.size() / 2));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  WriteInPlace(path, content);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (!DeleteFilePath(lock)) Fail(LastFileError());
}

Clock::duration WorstCaptureDelay(const std::string& dataDir) {
  Library lib("采集库", dataDir, nullptr);
  MakeFolder(lib.Folder());
  const struct {
    const char* name;
    SaveWay save;
  } ways[] = {{"改名保存", RenamedOver}, {"原地保存", InPlace}, {"锁定保存", BesideALockFile}};
  constexpr int kDocuments = 6;
  std::vector<std::string> files;
  for (int d = 0; d < kDocuments; ++d) {
    const TCodeOb& record = AddNode(lib.Records(), ways[d % 3].name + std::to_string(d), d + 1, DtDoc);
    files.push_back(lib.DocFile(record));
    Write(files.back(), "before the saves");
  }

  // When each content first became a version (a content stands in one save alone).
  std::map<std::string, Clock::time_point> captured;
  VersionWatcher watcher(lib, [&](const TCodeOb& document) {
    captured.try_emplace(lib.Versions().Versions(document.ID)[0].sha256, Clock::now());
  });
  std::mutex savesMutex;
  std::vector<Save> saves;
  std::atomic<int> writing = 1;
  const Clock::time_point start = Clock::now() + std::chrono::seconds(1);
  std::thread writer([&] {
    for (int n = 0; n < kSaves; ++n) {
      std::this_thread::sleep_until(start + std::chrono::seconds(n));
      const std::string content = RandomBytes(48 * 1024, static_cast<uint32_t>(n) + 100) + "save " + std::to_string(n);
      ways[n % kDocuments % 3].save(files[n % kDocuments], content);
      const std::lock_guard<std::mutex> lock(savesMutex);
      saves.push_back({Sha256Hex(content), Clock::now()});
    }
    --writing;
  });

  // Until every save is a version, or the last is older than the longest delay.
  const auto allCaptured = [&] {
    const std::lock_guard<std::mutex> lock(savesMutex);
    return std::all_of(saves.begin(), saves.end(), [&](const Save& save) { return captured.count(save.sha256); });
  };
  const auto lastEnd = [&] {
    const std::lock_guard<std::mutex> lock(savesMutex);
    return saves.empty() ? Clock::now() : saves.back().end;
  };
  QTimer done;
  QObject::connect(&done, &QTimer::timeout, [&] {
    if (writing == 0 && (allCaptured() || Clock::now() > lastEnd() + kLongestDelay + std::chrono::seconds(1)))
      QCoreApplication::quit();
  });
  done.start(100);
  QCoreApplication::exec();
  writer.join();

  if (saves.size() != kSaves) Fail("made " + std::to_string(saves.size()) + " saves");
  Clock::duration worst{};
  int missed = 0, late = 0;
  for (const Save& save : saves) {
    const auto found = captured.find(save.sha256);
    if (found == captured.end()) {
      ++missed;
      continue;
    }
    const Clock::duration delay = found->second - save.end;
    worst = std::max(worst, delay);
    if (delay > kLongestDelay) ++late;
  }
  const double worstSeconds = std::chrono::duration<double>(worst).count();
  std::printf("capture: %d of %d saves became versions, the slowest %.2f s after its save\n", kSaves - missed, kSaves,
              worstSeconds);
  if (missed || late)
    Fail(std::to_string(missed) + " saves missed and " + std::to_string(late) + " captured later than 10 s");
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "pellico_versions_bench";
  fs::remove_all(work);
  const std::string spaceFolder = (work / "space").string() + "/", restoreFolder = (work / "restore").string() + "/",
                    sweepFolder = (work / "sweep").string() + "/", captureFolder = (work / "capture").string() + "/";
  MakeFolder(spaceFolder);
  const std::string docFolder = (work / "space-doc").string() + "/";
  MakeFolder(docFolder);
  MakeFolder(restoreFolder);
  MakeFolder(sweepFolder);
  MakeFolder(captureFolder);

  std::printf("space: one word changed in a 1.5 MB file of picture and text\n");
  const double space = SpaceOfAWord(spaceFolder + "图文_1.docx", RandomBytes(1024 * 1024, 1) + Text(512 * 1024), "付款",
                                    "支付款项", {1100000, 1250000, 1400000, 1500000, 1570000});
  const std::string doc = RandomBytes(8 * 1024, 2) + Utf16(Text(160 * 1024));
  std::printf("space: one word changed in a %zu KB .doc, its text in UTF-16 after 8 KB of header\n", doc.size() / 1024);
  const size_t n = doc.size();
  const double spaceDoc = SpaceOfAWord(docFolder + "合同_1.doc", doc, Utf16("付款"), Utf16("支付款项"),
                                       {n / 6, 2 * n / 6, 3 * n / 6, 4 * n / 6, 5 * n / 6});

  const double restore = RestoreOverCopy(restoreFolder);
  const double sweep = SweepOverListing(sweepFolder);
  const double capture = std::chrono::duration<double>(WorstCaptureDelay(captureFolder)).count();

  std::printf("space of one word / file size:  %8.4f (target <= 0.05)\n", space);
  std::printf("space of one word in a .doc:    %8.4f (target <= 0.3)\n", spaceDoc);
  std::printf("restore / copy:                 %8.2f (target <= 2)\n", restore);
  std::printf("sweep / listing:                %8.2f (target <= 1.2)\n", sweep);
  std::printf("slowest capture of 100 saves:   %8.2f s (target <= 10)\n", capture);
  fs::remove_all(work);
  return 0;
}
