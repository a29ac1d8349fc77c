/*
 * Provides the file helpers of the tests. TempDir owns a folder with a random name and removes it
 * when it goes, and WriteFile and ReadFile move whole byte strings. Compress and Inflate convert
 * between an object stream and the store-file layout: a little-endian 4-byte length of the
 * uncompressed stream, followed by the zlib data. WriteWithUnknownClass saves through the store,
 * inflates the result, alters one byte of the class name and writes the raw stream back.
 */
#include "testfiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#include "library/appfolder.h"
#include "store/storefile.h"

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device rd;
  // Two random numbers in the name keep concurrent test runs apart, and create_directories also
  // builds any missing parents.
  dir_ = fs::temp_directory_path() / ("pellico-test-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(dir_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests make parts read-only; the owner gets every right back before the removal.
  for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  // The iterator only visits entries below dir_, so the root gets its rights here; every call
  // takes ec, so the destructor never throws.
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(dir_, ec);
}

std::vector<std::string> TempDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Compress(const std::string& stream, int level) {
  uLongf size = compressBound(stream.size());
  std::string out(4 + size, '\0');
  auto n = static_cast<uint32_t>(stream.size());
  // The size goes in low byte first: a 300-byte stream gives the prefix bytes 2C 01 00 00.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  compress2(reinterpret_cast<Bytef*>(out.data() + 4), &size, reinterpret_cast<const Bytef*>(stream.data()),
            stream.size(), level);
  // compress2 sets size to the bytes it actually wrote, which trims the buffer that was sized for
  // the worst case.
  out.resize(4 + size);
  return out;
}

std::string Inflate(const std::string& file) {
  if (file.size() < 4) return {};
  uint32_t n = 0;
  // Reads the prefix back from its highest byte down, the mirror of Compress.
  for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(file[i]);
  std::string out(n, '\0');
  uLongf size = n;
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(file.data() + 4),
                 file.size() - 4) != Z_OK) {
    // Any zlib error, including data that inflates to more than the prefix says, gives the empty
    // string.
    return {};
  }
  out.resize(size);
  return out;
}

void WriteWithUnknownClass(const std::string& path, tvrlist& list) {
  ASSERT_TRUE(SaveFile(list, path, kProgressMax, false));
  std::string stream = Inflate(ReadFile(path));
  ASSERT_FALSE(stream.empty());
  const size_t at = stream.find(list.AttOb->ClassName());
  ASSERT_NE(at, std::string::npos);
  // Only the first letter of the first occurrence of the class name changes, and the stream is
  // written back without compressing it.
  stream[at] = 'Q';
  WriteFile(path, stream);
}
