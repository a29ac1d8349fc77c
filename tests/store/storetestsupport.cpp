#include "storetestsupport.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

TempDir::TempDir() {
  std::random_device rd;
  dir_ = std::filesystem::temp_directory_path() / ("pellico-store-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(dir_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(dir_, ec);
}

std::vector<std::string> TempDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Compress(const std::string& stream) {
  uLongf size = compressBound(stream.size());
  std::string out(4 + size, '\0');
  auto n = static_cast<uint32_t>(stream.size());
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  compress2(reinterpret_cast<Bytef*>(out.data() + 4), &size, reinterpret_cast<const Bytef*>(stream.data()),
            stream.size(), 1);
  out.resize(4 + size);
  return out;
}

std::string Inflate(const std::string& file) {
  if (file.size() < 4) return {};
  uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(file[i]);
  std::string out(n, '\0');
  uLongf size = n;
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(file.data() + 4),
                 file.size() - 4) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

void RecordingStoreUi::ProgressBegin(const std::string& label, int max) {
  events.push_back("begin " + std::to_string(max) + " " + label);
  steps = 0;
  maximum = max;
}

void RecordingStoreUi::ProgressStep() {
  events.push_back("step");
  ++steps;
  EXPECT_LE(steps, maximum) << "progress advanced past its maximum";
}

bool RecordingStoreUi::AskPassword(std::string& typed) {
  events.push_back("ask");
  if (answers.empty()) {
    ADD_FAILURE() << "password prompt not expected";
    return false;
  }
  std::optional<std::string> a = answers.front();
  answers.pop_front();
  if (!a) return false;
  typed = *a;
  return true;
}

int RecordingStoreUi::Count(const std::string& event) const {
  return static_cast<int>(std::count(events.begin(), events.end(), event));
}
