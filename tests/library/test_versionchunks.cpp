// Content-defined chunks: their sizes, cuts that find their place again after an
// edit, and what that and zstd save in the version store.
#include <algorithm>
#include <cstring>

#include "library/chunker.h"
#include "versionfixture.h"

namespace {

// 1536 × 1024 = 1,572,864 bytes.
constexpr size_t kFileSize = 1536 * 1024;

// ChunkEnds gives the end offset of each chunk, and each chunk starts where the previous one
// ended. The pieces rejoin the input only if the ends rise and the last equals the size.
std::vector<std::string_view> Chunks(std::string_view bytes) {
  std::vector<std::string_view> chunks;
  size_t start = 0;
  for (const size_t end : ChunkEnds(bytes)) {
    chunks.push_back(bytes.substr(start, end - start));
    start = end;
  }
  return chunks;
}

// No chunk may exceed kMaxChunk. Only the last chunk may be shorter than kMinChunk, which covers
// the one-byte case.
TEST(Chunker, ChunksCoverTheBytesWithinTheirBounds) {
  std::string lines;
  while (lines.size() < 300000) lines += "第一条 甲方应按期付款。\n";
  // Zeros and a line repeated many times give no varied content, yet the bounds must still hold.
  const std::pair<const char*, std::string> cases[] = {
      {"one byte", "x"},
      {"the least chunk", std::string(kMinChunk, 'y')},
      {"random", RandomBytes(kFileSize, 1)},
      {"zeros", std::string(300000, '\0')},
      {"one line again and again", lines},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    const std::vector<std::string_view> chunks = Chunks(bytes);
    ASSERT_FALSE(chunks.empty());
    std::string joined;
    for (size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_LE(chunks[i].size(), kMaxChunk);
      if (i + 1 < chunks.size()) {
        EXPECT_GE(chunks[i].size(), kMinChunk);
      }
      joined += chunks[i];
    }
    EXPECT_EQ(joined, bytes);
  }
  EXPECT_TRUE(ChunkEnds("").empty());
  // Random content must average 8–16 KiB per chunk. For example, 128 chunks over 1,572,864 bytes
  // give 12,288.
  const double average = double(kFileSize) / double(ChunkEnds(RandomBytes(kFileSize, 1)).size());
  EXPECT_GE(average, 8 * 1024);
  EXPECT_LE(average, 16 * 1024);
}

TEST(Chunker, CutsAfterAnEditFindTheirPlaceAgain) {
  const std::string before = RandomBytes(kFileSize, 2);
  struct Edit {
    const char* what;
    size_t at;
    size_t removed;
    std::string inserted;
  };
  const Edit edits[] = {
      {"a word put in", kFileSize / 2, 0, "合同"},
      {"a word taken out", kFileSize / 2, 7, ""},
      {"a word replaced", kFileSize / 2, 5, "price"},
      {"a line put in at the start", 0, 0, "Revised 2026-03-15\n"},
      {"a page taken out near the end", kFileSize - 100000, 4000, ""},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    // The copy keeps before intact for every edit. Replace removes `removed` bytes at `at` and
    // inserts the new text.
    const std::string after = std::string(before).replace(edit.at, edit.removed, edit.inserted);
    const std::vector<size_t> old = ChunkEnds(before), now = ChunkEnds(after);
    // For example, "合同" is 6 bytes in UTF-8, so inserting it gives a shift of +6. Replacing 5
    // bytes with "price" gives 0, and taking 7 out gives −7.
    const auto shift = static_cast<ptrdiff_t>(edit.inserted.size()) - static_cast<ptrdiff_t>(edit.removed);

    // Cuts before the edit stay where they were.
    for (const size_t end : old) {
      // Content before the edit is unchanged, so every old cut up to the edit point must reappear.
      if (end <= edit.at) {
        EXPECT_TRUE(std::binary_search(now.begin(), now.end(), end)) << end;
      }
    }
    // From the first cut after it that an old one shifted meets, within two chunks of
    // the edit, every cut is an old one shifted.
    const size_t editEnd = edit.at + edit.inserted.size();
    // This finds the first new cut past the edited region that matches an old cut moved by shift.
    // It must fall within 2 × kMaxChunk of the edit.
    const auto met = std::find_if(now.begin(), now.end(), [&](size_t end) {
      return end > editEnd && std::binary_search(old.begin(), old.end(), end - shift);
    });
    ASSERT_NE(met, now.end());
    EXPECT_LE(*met - editEnd, 2 * kMaxChunk);
    const auto oldMet = std::lower_bound(old.begin(), old.end(), *met - shift);
    // Both lists must hold the same number of cuts from the meeting point on. This also keeps the
    // paired loop inside old.
    ASSERT_EQ(now.end() - met, old.end() - oldMet);
    for (auto n = met, o = oldMet; n != now.end(); ++n, ++o) EXPECT_EQ(*n, *o + shift);
  }
}

using VersionSpaceTest = VersionStoreTest;

TEST_F(VersionSpaceTest, ASmallEditStoresAtMostOneTwentiethOfTheFile) {
  std::string content = RandomBytes(kFileSize, 3);
  const std::string path = DocPath("图纸_5.dwg");
  WriteFile(path, content);
  // The first capture stores the whole file. Later captures should add only the chunks that
  // changed.
  ASSERT_EQ(store_.Capture(5, path, VersionSource::Open), VersionStore::Captured::New);

  const std::pair<const char*, std::function<void(std::string&)>> edits[] = {
      {"a word put in", [](std::string& c) { c.insert(c.size() / 2, "合同"); }},
      {"a word replaced", [](std::string& c) { c.replace(c.size() / 2 + 3000, 5, "price"); }},
      {"a word taken out", [](std::string& c) { c.erase(c.size() / 3, 6); }},
  };
  for (const auto& [what, edit] : edits) {
    SCOPED_TRACE(what);
    // The edits pile up on content, so each capture is compared against the previous edited
    // version.
    edit(content);
    WriteFile(path, content);
    const int64_t before = store_.StoredBytes();
    ASSERT_EQ(store_.Capture(5, path, VersionSource::Change), VersionStore::Captured::New);
    const int64_t stored = store_.StoredBytes() - before;
    EXPECT_GT(stored, 0);
    // Five percent of 1,572,864 bytes is about 78,643 bytes per edit.
    EXPECT_LE(double(stored), 0.05 * double(content.size()));
    // Versions lists the newest first, so [0] is the capture just made. Reading it must give back
    // the edited bytes.
    EXPECT_EQ(store_.Read(5, store_.Versions(5)[0].k), content);
  }
}

// Much like a Word 97-2003 file: a header, text in UTF-16, sectors of zeros and a
// table of sector numbers.
std::string OldWordLikeFile() {
  // The eight header bytes are followed by zero padding up to 512 bytes.
  std::string file("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  file.resize(512, '\0');
  for (int paragraph = 0; file.size() < 300000; ++paragraph) {
    const std::string line = "Article " + std::to_string(paragraph) + ": the parties agree that payment " +
                             "falls due within " + std::to_string(paragraph % 90 + 10) + " days of delivery.\r";
    // Each character is followed by a zero byte, giving two bytes per character.
    for (const char c : line) file += {c, '\0'};
  }
  file.append(64 * 1024, '\0');
  // This appends 19,999 four-byte counters in host byte order.
  for (uint32_t sector = 1; sector < 20000; ++sector) file.append(reinterpret_cast<const char*>(&sector), 4);
  return file;
}

TEST_F(VersionSpaceTest, ObjectsAreCompressedWhenThatIsSmaller) {
  const std::string word = OldWordLikeFile(), picture = RandomBytes(400000, 4);
  WriteFile(DocPath("合同_5.doc"), word);
  WriteFile(DocPath("照片_6.jpg"), picture);
  ASSERT_EQ(store_.Capture(5, DocPath("合同_5.doc"), VersionSource::Open), VersionStore::Captured::New);
  const int64_t wordStored = store_.StoredBytes();
  // The repetitive layout must compress to under 20 percent of its size.
  EXPECT_LT(double(wordStored), 0.2 * double(word.size()));

  ASSERT_EQ(store_.Capture(6, DocPath("照片_6.jpg"), VersionSource::Open), VersionStore::Captured::New);
  const std::vector<Version> pictures = store_.Versions(6);
  // Kept as it is, a byte an object more.
  EXPECT_EQ(store_.StoredBytes() - wordStored, int64_t(picture.size() + pictures[0].chunks.size()));
  EXPECT_EQ(store_.Read(5, 1), word);
  EXPECT_EQ(store_.Read(6, 1), picture);
}

}  // namespace
