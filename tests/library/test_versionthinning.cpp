// Which versions thinning lets go: by age at each boundary of the rules, by space
// under a cap, never a first, newest or labelled one; and the objects that go with
// them.
#include <stdlib.h>

#include <ctime>

#include "library/versionthinning.h"
#include "platform/filestamp.h"
#include "versionfixture.h"

namespace {

// Days, weeks and months are local: the tests fix the zone.
class ThinningTest : public VersionStoreTest {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
};

struct Row {
  int64_t age;
  const char* label;
  bool kept;
  const char* why;
};

std::vector<Version> VersionsOf(const std::vector<Row>& rows) {
  std::vector<Version> versions;
  for (const Row& row : rows) {
    Version v;
    v.k = static_cast<int32_t>(versions.size() + 1);
    v.time = kNow - row.age;
    v.label = row.label;
    versions.push_back(v);
  }
  return versions;
}

std::vector<int32_t> KsOf(const std::vector<Version>& versions) {
  std::vector<int32_t> ks;
  for (const Version& v : versions) ks.push_back(v.k);
  return ks;
}

TEST_F(ThinningTest, AgeRulesAtEachBoundary) {
  // Oldest first; now is Sunday 2026-03-15 12:00.
  const std::vector<Row> rows = {
      {401 * kDay, "", true, "the first version, though not its month's newest"},
      {400 * kDay, "", true, "the newest of 2025-02"},
      {221 * kDay, "签字版", true, "labelled"},
      {220 * kDay, "", false, "2025-08 has a newer one"},
      {213 * kDay, "", true, "the newest of 2025-08"},
      {183 * kDay, "", true, "past six months: the newest of 2025-09"},
      {181 * kDay, "", true, "within six months: the newest of the week of 2025-09-15"},
      {44 * kDay, "", true, "the newest of the week of 2026-01-26"},
      {41 * kDay, "", false, "Monday; Tuesday is newer"},
      {40 * kDay, "", true, "the newest of the week of 2026-02-02"},
      {31 * kDay + kHour, "", false, "the week of 2026-02-09 has newer ones"},
      {31 * kDay, "", false, "the week of 2026-02-09 has a newer one"},
      {30 * kDay, "", true, "30 days: the newest of the week of 2026-02-09"},
      {29 * kDay + 2 * kHour, "", false, "2026-02-14 has a newer one"},
      {29 * kDay, "", true, "within 30 days: the newest of 2026-02-14"},
      {49 * kHour, "", false, "2026-03-13 has a newer one"},
      {48 * kHour, "", true, "the newest of 2026-03-13"},
      {25 * kHour, "", false, "2026-03-14 has a newer one"},
      {24 * kHour, "", true, "24 hours: the newest of 2026-03-14 of those that old"},
      {24 * kHour - 60, "", true, "within 24 hours"},
      {kHour, "", true, "within 24 hours"},
  };
  const std::vector<Version> versions = VersionsOf(rows);
  const std::vector<int32_t> past = VersionsPastAge(versions, kNow);
  for (size_t i = 0; i < rows.size(); ++i) {
    const bool let_go = std::find(past.begin(), past.end(), versions[i].k) != past.end();
    EXPECT_EQ(!let_go, rows[i].kept) << rows[i].why;
  }

  // Thinning again at once lets nothing more go.
  std::vector<Version> kept;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].kept) kept.push_back(versions[i]);
  EXPECT_TRUE(VersionsPastAge(kept, kNow).empty());
}

TEST_F(ThinningTest, TheNewestStaysThoughItsDayHasANewerOne) {
  // The clock went back: version 3 is the newest, yet older than version 2.
  std::vector<Version> versions = VersionsOf({{10 * kDay, "", true, ""}, {5 * kDay - kHour, "", true, ""}});
  Version newest = versions.back();
  newest.k = 3;
  newest.time = kNow - 5 * kDay;
  versions.push_back(newest);
  EXPECT_TRUE(VersionsPastAge(versions, kNow).empty());
}

TEST_F(ThinningTest, ThinLetsGoAndCollectsTheirObjects) {
  const std::string path = DocPath("合同_5.doc");
  for (const int64_t age : {3 * kDay, 2 * kDay + kHour, 2 * kDay, kHour}) {
    now_ = kNow - age;
    WriteFile(path, RandomBytes(20000, static_cast<uint32_t>(age)));
    ASSERT_EQ(store_.Capture(5, path, VersionSource::Change), VersionStore::Captured::New);
  }
  now_ = kNow;
  const int64_t stored = store_.StoredBytes();
  const auto past = store_.Thin();
  ASSERT_TRUE(past);
  EXPECT_EQ(*past, (std::vector<VersionRef>{{5, 2}}));
  EXPECT_EQ(Ks(5), (std::vector<int32_t>{4, 3, 1}));
  EXPECT_EQ(KsOf(Reopened().Versions(5)), Ks(5));
  EXPECT_LT(store_.StoredBytes(), stored - 19000);
  EXPECT_TRUE(store_.Check().empty());
  EXPECT_EQ(store_.Read(5, 3), RandomBytes(20000, static_cast<uint32_t>(2 * kDay)));
}

TEST_F(ThinningTest, OverTheCapTheOldestGoFirst) {
  // Two documents whose versions take turns, all within the last hours, each
  // 20,000 bytes of its own; version 2 of document 6 is labelled.
  for (int step = 0; step < 8; ++step) {
    const int32_t id = 5 + step % 2;
    now_ = kNow - 10 * kHour + step * kHour;
    const std::string path = DocPath("文档_" + std::to_string(id) + ".doc");
    WriteFile(path, RandomBytes(20000, static_cast<uint32_t>(100 + step)));
    ASSERT_EQ(store_.Capture(id, path, VersionSource::Change), VersionStore::Captured::New);
  }
  ASSERT_TRUE(store_.Label(6, 2, "保留"));
  now_ = kNow;
  const int64_t version = store_.StoredBytes() / 8;

  // Room for six versions: 5.2 and 5.3 go, the oldest that may.
  auto past = store_.Thin(6 * version + 100);
  ASSERT_TRUE(past);
  EXPECT_EQ(*past, (std::vector<VersionRef>{{5, 2}, {5, 3}}));
  EXPECT_LE(store_.StoredBytes(), 6 * version + 100);

  // Room for two: all that may go goes (6.3), and the rest stays over the cap.
  past = store_.Thin(2 * version);
  ASSERT_TRUE(past);
  EXPECT_EQ(*past, (std::vector<VersionRef>{{6, 3}}));
  EXPECT_EQ(Ks(5), (std::vector<int32_t>{4, 1}));
  EXPECT_EQ(Ks(6), (std::vector<int32_t>{4, 2, 1}));
  EXPECT_GT(store_.StoredBytes(), 2 * version);
  EXPECT_TRUE(store_.Check().empty());
}

// A collection running beside the captures: an object no version names is removed
// unless a capture took it up again since the collection began, as a capture does
// when its content was let go a moment ago.
TEST_F(ThinningTest, ACollectionBesideCapturesKeepsWhatACaptureTookUpAgain) {
  const std::string path = DocPath("合同_5.doc");
  const std::string old = RandomBytes(20000, 1);
  const std::string other = RandomBytes(20000, 2);
  for (const std::string& content : {old, other, std::string("newest")}) {
    WriteFile(path, content);
    ASSERT_EQ(store_.Capture(5, path, VersionSource::Change), VersionStore::Captured::New);
  }
  ASSERT_TRUE(store_.Delete(5, 1) && store_.Delete(5, 2));
  const std::set<std::string> named = store_.NamedObjects();  // as the collection began
  // Objects written before the collection began.
  for (const auto& [hash, bytes] : VersionObjects(store_.Folder()).List())
    std::filesystem::last_write_time(ObjectPath(hash),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  // The file system's clock: what is touched later is not older.
  const int64_t began = StampOf(IndexPath()).modifiedNs;
  // Meanwhile the old content comes back and is captured: its object is taken up.
  WriteFile(path, old);
  ASSERT_EQ(store_.Capture(5, path, VersionSource::Change), VersionStore::Captured::New);

  std::string why;
  ASSERT_TRUE(VersionObjects::RemoveUnnamed(store_.Folder(), named, began, why)) << why;
  EXPECT_EQ(store_.Read(5, 4), old);
  EXPECT_TRUE(store_.Check().empty());
  const std::map<std::string, int64_t> left = VersionObjects(store_.Folder()).List();
  EXPECT_EQ(left.size(), store_.NamedObjects().size()) << "the other content's objects are gone";
}

}  // namespace
