// The version store on two documents:
//
//   space    a 1.5 MB file, a picture's compressed (random) bytes and then text, captured,
//            then one word of its text changed and captured again, at several places:
//            new bytes stored / file size (the largest of the edits)   target <= 0.05
//   restore  a 10 MB document with two versions, put back one and then the other:
//            RestoreTo (the version read and checked, the present captured first, the
//            version written atomically) / copying the file and flushing the copy to
//            disk, as the restore flushes (medians of the rounds)          target <= 2
//            The file is captured after each restore, untimed, as the watcher captures
//            every change: the restore finds the present in the history by its stamp.
//
// Usage: versions_bench [work folder]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "library/versionstore.h"
#include "platform/fsops.h"
#include "platform/sha256.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 7;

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

// The largest share of the file that one word changed in its text had to store.
double SpaceOfAWord(const std::string& folder) {
  VersionStore store(folder);
  const std::string path = folder + "图文_1.docx";
  std::string content = RandomBytes(1024 * 1024, 1) + Text(512 * 1024);
  Write(path, content);
  Capture(store, 1, path);
  double largest = 0;
  for (const size_t at : {1100000, 1250000, 1400000, 1500000, 1570000}) {
    const size_t word = content.find("付款", at);
    if (word == std::string::npos) Fail("no word to change at " + std::to_string(at));
    content.replace(word, 6, "支付款项");
    Write(path, content);
    const int64_t before = store.StoredBytes();
    Capture(store, 1, path);
    const double share = double(store.StoredBytes() - before) / double(content.size());
    if (share <= 0) Fail("the edit stored nothing");
    std::printf("  word at %7zu: %7lld new bytes stored, %.4f of the file\n", word,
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

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "pellico_versions_bench";
  fs::remove_all(work);
  const std::string spaceFolder = (work / "space").string() + "/", restoreFolder = (work / "restore").string() + "/";
  MakeFolder(spaceFolder);
  MakeFolder(restoreFolder);

  std::printf("space: one word changed in a 1.5 MB file of picture and text\n");
  const double space = SpaceOfAWord(spaceFolder);

  // A document much like a .docx: mostly compressed parts, some text.
  VersionStore store(restoreFolder);
  const std::string path = restoreFolder + "报告_2.docx", copy = restoreFolder + "copy.docx";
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

  std::printf("space of one word / file size:  %8.4f (target <= 0.05)\n", space);
  std::printf("median restore of 10 MB:        %8.4f s\n", restore);
  std::printf("median copy of 10 MB:           %8.4f s\n", copied);
  std::printf("restore / copy:                 %8.2f (target <= 2)\n", restore / copied);
  fs::remove_all(work);
  return 0;
}
