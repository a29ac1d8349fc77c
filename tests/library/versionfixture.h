// What the version store's tests share: a document folder in a temporary folder, a
// store on it whose clock the test sets, and contents made to measure.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "library/versionstore.h"
#include "testfiles.h"

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;
constexpr int64_t kNow = 1773576000;  // Sunday 2026-03-15 12:00 UTC

// Bytes that do not compress, the same for the same seed.
inline std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

class VersionStoreTest : public ::testing::Test {
 protected:
  // A store on the same folder, as the program's next start opens it.
  VersionStore Reopened() { return VersionStore(dir_.Root(), Clock()); }
  VersionStore::Clock Clock() {
    return [this] { return now_; };
  }
  // A document's file in the document folder.
  std::string DocPath(const std::string& name) const { return dir_.Path(name); }
  std::string IndexPath() const { return store_.Folder() + "index.json"; }
  std::string ObjectPath(const std::string& hash) const {
    return store_.Folder() + "objects/" + hash.substr(0, 2) + "/" + hash;
  }
  // The k of each version of the document, the newest first.
  std::vector<int32_t> Ks(int32_t id) const {
    std::vector<int32_t> ks;
    for (const Version& v : store_.Versions(id)) ks.push_back(v.k);
    return ks;
  }

  TempDir dir_;
  int64_t now_ = kNow;
  VersionStore store_{dir_.Root(), Clock()};
};
