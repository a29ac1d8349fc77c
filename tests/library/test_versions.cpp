// The version store on real files with a clock of the test's: capture and its
// stamp, equal contents stored once, labels and deletes, restore, copies and
// renames, and what a kill, a damaged object or a damaged index leaves.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/sha256.h"
#include "versionfixture.h"

namespace fs = std::filesystem;

namespace {

using Captured = VersionStore::Captured;

// Writes the document's file and captures it.
class VersionsTest : public VersionStoreTest {
 protected:
  // Save writes the content to the document's file under DocPath and captures that same path for
  // id, so each call is one edit followed by one capture; the source is Change unless a test
  // passes another.
  Captured Save(int32_t id, const std::string& name, const std::string& content,
                VersionSource source = VersionSource::Change) {
    WriteFile(DocPath(name), content);
    return store_.Capture(id, DocPath(name), source);
  }
};

TEST_F(VersionsTest, NewContentMakesAVersionAndEqualContentNone) {
  // The first capture of a content gives New, and capturing identical bytes again gives Same with
  // no version added, so these four saves leave three versions: 1 "alpha", 2 "beta beta", 3 "".
  EXPECT_EQ(Save(5, "合同_5.docx", "alpha", VersionSource::Open), Captured::New);
  EXPECT_EQ(Save(5, "合同_5.docx", "alpha"), Captured::Same);
  // Moving the test clock an hour on lets the times of versions 1 and 2 differ: kNow against kNow
  // + kHour.
  now_ += kHour;
  EXPECT_EQ(Save(5, "合同_5.docx", "beta beta"), Captured::New);
  // Empty content still counts as a new content: version 3 has size 0 and no chunks.
  EXPECT_EQ(Save(5, "合同_5.docx", ""), Captured::New);

  // Versions come newest first, so index 0 is k 3 and index 2 is k 1; reading through a reopened
  // store checks that the index on disk carries each field back.
  const std::vector<Version> versions = Reopened().Versions(5);
  ASSERT_EQ(versions.size(), 3u);
  EXPECT_EQ(versions[0].k, 3);
  EXPECT_EQ(versions[0].size, 0);
  EXPECT_TRUE(versions[0].chunks.empty());
  const Version& second = versions[1];
  EXPECT_EQ(second.k, 2);
  EXPECT_EQ(second.time, kNow + kHour);
  EXPECT_EQ(second.size, 9);
  // The sha256 is of the whole content ("beta beta", nine bytes), not of any chunk.
  EXPECT_EQ(second.sha256, Sha256Hex("beta beta"));
  EXPECT_EQ(second.file, "合同_5.docx");
  EXPECT_EQ(second.source, VersionSource::Change);
  EXPECT_EQ(versions[2].source, VersionSource::Open);
  EXPECT_EQ(versions[2].time, kNow);

  EXPECT_EQ(store_.Read(5, 1), "alpha");
  EXPECT_EQ(store_.Read(5, 2), "beta beta");
  EXPECT_EQ(store_.Read(5, 3), "");
  // An unknown k or an unknown document gives a result that tests false, unlike version 3, whose
  // result compares equal to the empty string.
  EXPECT_FALSE(store_.Read(5, 4));
  EXPECT_FALSE(store_.Read(6, 1));
  // Capturing a file that does not exist returns Failed, and Error() then names the path.
  EXPECT_EQ(store_.Capture(5, DocPath("missing.doc"), VersionSource::Sweep), Captured::Failed);
  EXPECT_NE(store_.Error().find("missing.doc"), std::string::npos);
}

TEST_F(VersionsTest, EqualContentIsStoredOnceAcrossDocuments) {
  const std::string content = RandomBytes(200 * 1024, 1);
  ASSERT_EQ(Save(5, "甲_5.doc", content), Captured::New);
  // once is the store's whole size after one version; the later captures of the same bytes by
  // document 6 must add nothing to it.
  const int64_t once = store_.StoredBytes();
  EXPECT_GT(once, int64_t(content.size()));  // stored raw: it does not compress
  ASSERT_EQ(Save(6, "乙_6.doc", content), Captured::New);
  ASSERT_EQ(Save(6, "乙_6.doc", "other"), Captured::New);
  // Document 6 going back to its first content is New for its history, because it differs from the
  // newest version, yet every object it needs is already stored.
  ASSERT_EQ(Save(6, "乙_6.doc", content), Captured::New);

  // Only "other" adds storage: one object of five content bytes plus its one-byte marker, six in
  // all.
  EXPECT_EQ(store_.StoredBytes(), once + 6);  // and "other": its marker and five bytes
  // Both documents' first versions list the same chunk hashes, so they name the same objects.
  EXPECT_EQ(store_.Versions(5)[0].chunks, store_.Versions(6)[0].chunks);
  EXPECT_EQ(store_.Read(6, 1), content);
  EXPECT_EQ(store_.Read(6, 3), content);
}

// In this test only the size, the bytes and the modification time change, and only the
// modification time makes CaptureIfChanged read the file.
TEST_F(VersionsTest, CaptureIfChangedTrustsTheStampAndNothingElse) {
  const std::string path = DocPath("表_7.xls");
  ASSERT_EQ(Save(7, "表_7.xls", "first"), Captured::New);
  // Just after Save, the stamp that capture recorded still matches the file.
  EXPECT_EQ(store_.CaptureIfChanged(7, path, VersionSource::Sweep), Captured::Same);

  // Rewritten in place at the same size with its old modification time: the stamp
  // is as it was, so the file is not read.
  struct stat st {};
  // The times are taken before the rewrite so that they can be put back after it.
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  WriteFile(path, "FIRST");
  // In utimensat, times[0] is the access time and times[1] the modification time; putting both
  // back leaves the file's modification time as recorded although "first" became "FIRST".
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(store_.CaptureIfChanged(7, path, VersionSource::Sweep), Captured::Same);
  // The one version left shows that the changed bytes were not captured.
  EXPECT_EQ(Ks(7), std::vector<int32_t>{1});

  // A new modification time is read, and its content kept.
  const struct timespec later[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
  // Moving only the modification time a second on makes the stamp differ, so "FIRST" is read and
  // becomes version 2, tagged Sweep.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  EXPECT_EQ(store_.CaptureIfChanged(7, path, VersionSource::Sweep), Captured::New);
  EXPECT_EQ(store_.Versions(7)[0].source, VersionSource::Sweep);
  // The recorded stamp survives reopening: a store loaded from disk also answers Same.
  EXPECT_EQ(Reopened().CaptureIfChanged(7, path, VersionSource::Sweep), Captured::Same);

  // Once the version it saw is deleted, the stamp no longer stands for the history.
  ASSERT_TRUE(store_.Delete(7, 2));
  // After deleting version 2, the capture reads the file again, and Read(7, 2) shows that the
  // recaptured content takes k 2, one past the highest k left.
  EXPECT_EQ(store_.CaptureIfChanged(7, path, VersionSource::Sweep), Captured::New);
  EXPECT_EQ(store_.Read(7, 2), "FIRST");
}

TEST_F(VersionsTest, HistoryFollowsItsDocumentThroughARename) {
  ASSERT_EQ(Save(5, "合同_5.docx", "draft"), Captured::New);
  fs::rename(DocPath("合同_5.docx"), DocPath("协议_5.docx"));
  // A rename leaves size and modification time alone, and the capture under the new path, with the
  // same id, answers Same.
  EXPECT_EQ(store_.CaptureIfChanged(5, DocPath("协议_5.docx"), VersionSource::Sweep), Captured::Same);
  ASSERT_EQ(Save(5, "协议_5.docx", "signed"), Captured::New);

  const std::vector<Version> versions = store_.Versions(5);
  ASSERT_EQ(versions.size(), 2u);
  // Each version keeps the name of the file it was captured from, so the two versions show the old
  // and the new name.
  EXPECT_EQ(versions[0].file, "协议_5.docx");
  EXPECT_EQ(versions[1].file, "合同_5.docx");
}

TEST_F(VersionsTest, LabelsAndDeletesLastAndKsNeverMove) {
  for (const char* content : {"one", "two", "three"}) ASSERT_EQ(Save(5, "合同_5.doc", content), Captured::New);
  EXPECT_TRUE(store_.Label(5, 2, "签字前"));
  // Label returns false for a k or a document the store does not hold, and Delete fails the second
  // time on the same k.
  EXPECT_FALSE(store_.Label(5, 9, "none"));
  EXPECT_FALSE(store_.Label(6, 1, "none"));
  EXPECT_TRUE(store_.Delete(5, 1));
  EXPECT_FALSE(store_.Delete(5, 1));

  // After reopening, the label and the delete have reached disk; version 2 keeps its k with
  // version 1 gone and is now last in the newest-first list.
  VersionStore reopened = Reopened();
  const std::vector<Version> versions = reopened.Versions(5);
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[1].k, 2);
  EXPECT_EQ(versions[1].label, "签字前");
  EXPECT_EQ(reopened.Read(5, 2), "two");

  EXPECT_TRUE(reopened.Label(5, 2, ""));
  WriteFile(DocPath("合同_5.doc"), "four");
  EXPECT_EQ(reopened.Capture(5, DocPath("合同_5.doc"), VersionSource::Change), Captured::New);
  // The next k is 4, one past 3; the deleted 1 is not used again.
  EXPECT_EQ(reopened.Versions(5)[0].k, 4);
  EXPECT_EQ(reopened.Versions(5)[2].label, "");
  // Deleting every version leaves an empty history rather than an error.
  EXPECT_TRUE(reopened.Delete(5, 2) && reopened.Delete(5, 3) && reopened.Delete(5, 4));
  EXPECT_TRUE(reopened.Versions(5).empty());
}

TEST_F(VersionsTest, RestoreCapturesThePresentFirst) {
  ASSERT_EQ(Save(5, "合同_5.doc", "alpha", VersionSource::Open), Captured::New);
  ASSERT_EQ(Save(5, "合同_5.doc", "beta"), Captured::New);
  WriteFile(DocPath("合同_5.doc"), "gamma, not yet captured");

  // RestoreTo first captures the file's current content, tagged Restore, and then writes the
  // chosen version over the file.
  ASSERT_TRUE(store_.RestoreTo(5, 1, DocPath("合同_5.doc"))) << store_.Error();
  EXPECT_EQ(ReadFile(DocPath("合同_5.doc")), "alpha");
  // "gamma" became version 3 before "alpha" was written back; the restored "alpha" is only taken
  // as a version by a later capture.
  EXPECT_EQ(Ks(5), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(store_.Versions(5)[0].source, VersionSource::Restore);
  EXPECT_EQ(store_.Read(5, 3), "gamma, not yet captured");
  // What was put back is a version at the next capture.
  EXPECT_EQ(store_.CaptureIfChanged(5, DocPath("合同_5.doc"), VersionSource::Sweep), Captured::New);

  // A file that is gone is only written; an unknown version writes nothing.
  fs::remove(DocPath("合同_5.doc"));
  // With the file gone there is nothing to capture first, so only the write happens; the 4 in the
  // next check is the "alpha" that the sweep captured above.
  ASSERT_TRUE(store_.RestoreTo(5, 2, DocPath("合同_5.doc")));
  EXPECT_EQ(ReadFile(DocPath("合同_5.doc")), "beta");
  EXPECT_EQ(Ks(5), (std::vector<int32_t>{4, 3, 2, 1}));
  // An unknown k fails before touching the file, which still holds "beta".
  EXPECT_FALSE(store_.RestoreTo(5, 9, DocPath("合同_5.doc")));
  EXPECT_EQ(ReadFile(DocPath("合同_5.doc")), "beta");
}

TEST_F(VersionsTest, ACopyStartsWithTheOriginalsHistoryAndSharesItsObjects) {
  // Random 50,000-byte contents share no objects, and the first version carries a label that the
  // copy must take along.
  ASSERT_EQ(Save(5, "合同_5.doc", RandomBytes(50000, 2)), Captured::New);
  ASSERT_TRUE(store_.Label(5, 1, "初稿"));
  ASSERT_EQ(Save(5, "合同_5.doc", RandomBytes(50000, 3)), Captured::New);
  const int64_t stored = store_.StoredBytes();

  // Copying a history within one store takes every version and label to id 9 and adds no bytes,
  // because both ids name the same objects.
  ASSERT_TRUE(store_.CopyHistory(store_, 5, 9));
  EXPECT_EQ(store_.Versions(9), store_.Versions(5));
  EXPECT_EQ(store_.StoredBytes(), stored);

  // The copy goes its own way; the original's end does not take the copy's past.
  fs::copy_file(DocPath("合同_5.doc"), DocPath("合同_9.doc"));
  // The copied file holds the newest copied content, so nothing new is taken.
  EXPECT_EQ(store_.CaptureIfChanged(9, DocPath("合同_9.doc"), VersionSource::Sweep), Captured::Same);
  ASSERT_EQ(Save(9, "合同_9.doc", "changed in the copy"), Captured::New);
  // The copy numbers on from its own history (3), while the original stays at 2 and 1.
  EXPECT_EQ(Ks(9), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(Ks(5), (std::vector<int32_t>{2, 1}));
  // With the original's versions deleted and garbage collected, the objects that only the copy
  // still names must remain, as the Read and Check below confirm.
  ASSERT_TRUE(store_.Delete(5, 1) && store_.Delete(5, 2) && store_.CollectGarbage());
  EXPECT_EQ(store_.Read(9, 1), RandomBytes(50000, 2));
  EXPECT_TRUE(store_.Check().empty());
}

TEST_F(VersionsTest, ACopyFromAnotherStoreCopiesItsObjectsEachChecked) {
  TempDir otherDir;
  VersionStore other(otherDir.Root(), Clock());
  WriteFile(otherDir.Path("图纸_3.doc"), RandomBytes(50000, 5));
  ASSERT_EQ(other.Capture(3, otherDir.Path("图纸_3.doc"), VersionSource::Open), Captured::New);
  // Copying from a store in another folder copies the objects themselves, and the versions arrive
  // with the same k and fields.
  ASSERT_TRUE(store_.CopyHistory(other, 3, 8));
  EXPECT_EQ(store_.Versions(8), other.Versions(3));
  EXPECT_EQ(store_.Read(8, 1), RandomBytes(50000, 5));

  // A damaged object of the other store copies nothing.
  const std::string chunk = other.Versions(3)[0].chunks[0];
  // An object lives at objects/, then the first two characters of its hash, then the whole hash.
  WriteFile(other.Folder() + "objects/" + chunk.substr(0, 2) + "/" + chunk, "damaged");
  // The other store's object no longer matches its hash, so the copy fails as a whole and document
  // 9 gets no version at all.
  EXPECT_FALSE(store_.CopyHistory(other, 3, 9));
  EXPECT_TRUE(store_.Versions(9).empty());
}

// The disk as a process killed between writing the objects of a version and its
// index leaves it: the new objects in place, the index of before.
TEST_F(VersionsTest, AKillBetweenObjectsAndIndexLeavesTheHistoryAsItWas) {
  // Two versions of 100,000 random bytes each, so the second one's objects add measurably to the
  // store's size.
  ASSERT_EQ(Save(5, "合同_5.doc", RandomBytes(100000, 4)), Captured::New);
  const std::string indexBefore = ReadFile(IndexPath());
  const int64_t storedBefore = store_.StoredBytes();
  ASSERT_EQ(Save(5, "合同_5.doc", RandomBytes(100000, 5)), Captured::New);
  // Writing the old index back over the new one leaves disk as a kill would: the second version's
  // objects are present but unnamed.
  WriteFile(IndexPath(), indexBefore);

  VersionStore after = Reopened();
  EXPECT_EQ(after.Versions(5).size(), 1u);
  EXPECT_EQ(after.Read(5, 1), RandomBytes(100000, 4));
  // Objects that no version names are not damage: Check reports nothing.
  EXPECT_TRUE(after.Check().empty());
  EXPECT_GT(after.StoredBytes(), storedBefore);
  // Collecting garbage removes exactly the unnamed objects, bringing the size back to what it was
  // before.
  ASSERT_TRUE(after.CollectGarbage());
  EXPECT_EQ(after.StoredBytes(), storedBefore);
  // The file still holds the second content; capturing it again is New, and its version reads back
  // whole.
  EXPECT_EQ(after.Capture(5, DocPath("合同_5.doc"), VersionSource::Sweep), Captured::New);
  EXPECT_EQ(after.Read(5, 2), RandomBytes(100000, 5));
}

// A batch keeps the index in memory until it closes: what a process killed inside it
// leaves on disk is the history of before the batch.
TEST_F(VersionsTest, ABatchWritesTheIndexOnceWhenItCloses) {
  ASSERT_EQ(Save(5, "合同_5.doc", "first"), Captured::New);
  const std::string indexBefore = ReadFile(IndexPath());
  {
    // The batch lives until the closing brace, where the index is written once for all the
    // captures made inside it.
    VersionStore::Batch batch(store_);
    ASSERT_EQ(Save(5, "合同_5.doc", "second"), Captured::New);
    ASSERT_EQ(Save(6, "季度_6.xls", "other"), Captured::New);
    EXPECT_EQ(store_.Versions(5).size(), 2u) << "the store answers from memory";
    // The index on disk is byte for byte as before, and a store opened from disk still sees one
    // version.
    EXPECT_EQ(ReadFile(IndexPath()), indexBefore);
    EXPECT_EQ(Reopened().Versions(5).size(), 1u);
  }
  VersionStore after = Reopened();
  // Once the batch has closed, the captures of both documents are on disk.
  EXPECT_EQ(after.Versions(5).size(), 2u);
  EXPECT_EQ(after.Read(6, 1), "other");
}

// With a disk writer the store goes on from memory, and the writer's jobs, run in
// their order, leave on disk what the store holds; a job that failed is done again
// with the next change.
TEST_F(VersionsTest, ADiskWriterTakesTheFlushesInOrderAndRetriesAFailedOne) {
  ASSERT_EQ(Save(5, "合同_5.doc", "first"), Captured::New);
  const std::string indexBefore = ReadFile(IndexPath());
  std::vector<std::function<void()>> jobs;
  // This writer only queues each flush as a job, so nothing reaches disk until runJobs calls them.
  store_.SetDiskWriter([&](std::function<void()> job) { jobs.push_back(std::move(job)); });
  const auto runJobs = [&] {
    for (auto& job : jobs) job();
    jobs.clear();
  };

  ASSERT_EQ(Save(5, "合同_5.doc", "second"), Captured::New);
  ASSERT_TRUE(store_.Label(5, 1, "初稿"));
  EXPECT_EQ(store_.Versions(5).size(), 2u);
  EXPECT_EQ(ReadFile(IndexPath()), indexBefore);
  // Each change to the index queues one job: a capture and a label make two.
  ASSERT_EQ(jobs.size(), 2u);
  // Run in order, the jobs leave the label, made after the capture, on disk.
  runJobs();
  EXPECT_EQ(Reopened().Versions(5).size(), 2u);
  EXPECT_EQ(Reopened().Versions(5).back().label, "初稿");

  fs::remove(IndexPath());
  // A directory at the index path makes the next job's write fail while memory goes on.
  fs::create_directory(IndexPath());  // the job's write fails
  ASSERT_EQ(Save(6, "季度_6.xls", "other"), Captured::New);
  runJobs();
  fs::remove(IndexPath());
  // The job for this label writes the store's whole index from memory, so document 6's capture,
  // lost with the failed job, reaches disk with it.
  ASSERT_TRUE(store_.Label(5, 2, "定稿"));
  runJobs();
  VersionStore after = Reopened();
  EXPECT_EQ(after.Read(6, 1), "other");
  EXPECT_EQ(after.Versions(5).front().label, "定稿");

  // Cleared, the store writes at once again.
  store_.SetDiskWriter(nullptr);
  // With no writer, Save writes the index directly and no job is queued.
  ASSERT_EQ(Save(6, "季度_6.xls", "again"), Captured::New);
  EXPECT_TRUE(jobs.empty());
  EXPECT_EQ(Reopened().Versions(6).size(), 2u);
}

TEST_F(VersionsTest, AnIndexThatCannotBeWrittenChangesNothing) {
  ASSERT_EQ(Save(5, "合同_5.doc", "kept"), Captured::New);
  const std::string indexBefore = ReadFile(IndexPath());
  fs::remove(IndexPath());
  fs::create_directory(IndexPath());  // a rename over it fails, for root too

  // A capture whose index cannot be written returns Failed, and Error names index.json.
  EXPECT_EQ(Save(5, "合同_5.doc", "lost"), Captured::Failed);
  EXPECT_NE(store_.Error().find("index.json"), std::string::npos);
  EXPECT_FALSE(store_.Label(5, 1, "x"));
  EXPECT_FALSE(store_.Delete(5, 1));
  // The failed calls leave memory unchanged as well: still one version, no label, and version 1
  // still readable.
  EXPECT_EQ(Ks(5), std::vector<int32_t>{1});
  EXPECT_EQ(store_.Versions(5)[0].label, "");
  EXPECT_EQ(store_.Read(5, 1), "kept");

  fs::remove(IndexPath());
  // With the old index back, the file's content "lost" is captured as version 2 and reaches disk.
  WriteFile(IndexPath(), indexBefore);
  EXPECT_EQ(store_.Capture(5, DocPath("合同_5.doc"), VersionSource::Sweep), Captured::New);
  EXPECT_EQ(Reopened().Read(5, 2), "lost");
}

TEST(VersionsDamage, ADamagedObjectIsFoundByCheckAndRefusedByRead) {
  // A text compresses (its first object is kept with zstd), random bytes do not. Both
  // are longer than a chunk can be, so that the two versions share their first.
  std::string text;
  while (text.size() < 70000) text += "第一条 甲方应按期付款。Clause one: the buyer pays on time.\n";
  struct Damage {
    const char* what;
    std::function<void(const std::string& path)> apply;
  };
  // flipByte toggles one bit (0x20) of one byte, and an index past the end is clamped to the last
  // byte, so SIZE_MAX damages the final byte.
  const auto flipByte = [](size_t at) {
    return [at](const std::string& path) {
      std::string bytes = ReadFile(path);
      bytes[std::min(at, bytes.size() - 1)] ^= 0x20;
      WriteFile(path, bytes);
    };
  };
  const Damage damages[] = {
      {"a byte of the content changed", flipByte(100)},
      {"the last byte changed", flipByte(SIZE_MAX)},
      {"the marker changed", flipByte(0)},
      {"cut short", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
      {"emptied", [](const std::string& p) { fs::resize_file(p, 0); }},
      {"removed", [](const std::string& p) { fs::remove(p); }},
      {"grown past any object", [](const std::string& p) { WriteFile(p, ReadFile(p) + std::string(80000, 'x')); }},
  };
  for (const std::string& content : {text, RandomBytes(70000, 6)}) {
    for (const Damage& damage : damages) {
      SCOPED_TRACE(damage.what);
      TempDir dir;
      // Each case gets a fresh folder and store, so damage from one case cannot reach the next.
      VersionStore store(dir.Root(), [] { return kNow; });
      const std::string doc = dir.Path("合同_5.doc");
      WriteFile(doc, content);
      ASSERT_EQ(store.Capture(5, doc, VersionSource::Open), Captured::New);
      WriteFile(doc, content + "more");
      ASSERT_EQ(store.Capture(5, doc, VersionSource::Change), Captured::New);
      WriteFile(dir.Path("other_6.doc"), "unrelated");
      ASSERT_EQ(store.Capture(6, dir.Path("other_6.doc"), VersionSource::Open), Captured::New);

      // In newest-first order, versions[1] is k 1, whose first object version 2 shares.
      const std::string hash = store.Versions(5)[1].chunks[0];  // the first object of both versions
      damage.apply(store.Folder() + "objects/" + hash.substr(0, 2) + "/" + hash);
      // Check lists the versions that name the damaged object (both of document 5) and not
      // document 6's, whose objects are untouched.
      EXPECT_EQ(store.Check(), (std::vector<VersionRef>{{5, 1}, {5, 2}}));
      EXPECT_FALSE(store.Read(5, 1));
      EXPECT_NE(store.Error().find(hash), std::string::npos) << store.Error();
      // A restore whose version cannot be read leaves the file as it was.
      EXPECT_FALSE(store.RestoreTo(5, 1, doc));
      EXPECT_EQ(ReadFile(doc), content + "more");
      EXPECT_EQ(store.Read(6, 1), "unrelated");
    }
  }
}

TEST(VersionsDamage, ADamagedIndexReadsAsAnEmptyHistory) {
  // Sixty-four lowercase hex characters, the shape a sha256 hash takes in the index.
  const std::string chunk(64, 'a');
  const auto index = [&](const std::string& version) {
    return R"({"format":1,"documents":[{"id":5,"versions":[)" + version + "]}]}";
  };
  // sound is a version row that loads on its own, as the check after the loop confirms; each row
  // below changes it in one place.
  const std::string sound =
      R"({"k":1,"time":1,"size":0,"sha256":")" + chunk + R"(","file":"a_5.doc","source":"open","chunks":[]})";
  // Any one of these faults rejects the whole text, so document 5 reads as having no versions.
  const std::pair<const char*, std::string> texts[] = {
      {"empty", ""},
      {"not JSON", "版本"},
      {"cut short", index(sound).substr(0, 60)},
      {"another format", R"({"format":2,"documents":[]})"},
      {"documents not a list", R"({"format":1,"documents":{}})"},
      {"a chunk that is a path", index(sound).replace(index(sound).find("[]"), 2, R"(["../../../etc/passwd"])")},
      {"a hash in capitals", index(sound).replace(index(sound).find(chunk), 1, "A")},
      {"k twice", index(sound + "," + sound)},
      {"k of 0", index(sound).replace(index(sound).find("\"k\":1"), 5, "\"k\":0")},
      {"a negative size", index(sound).replace(index(sound).find("\"size\":0"), 8, "\"size\":-1")},
      {"a size in text", index(sound).replace(index(sound).find("\"size\":0"), 8, "\"size\":\"0\"")},
      {"an unknown source", index(sound).replace(index(sound).find("open"), 4, "copy")},
      {"a label that is a number", index(sound).replace(index(sound).find("\"chunks\""), 0, "\"label\":7,")},
      {"no time", index(sound).replace(index(sound).find("\"time\":1,"), 9, "")},
      {"an id beyond 32 bits", index(sound).replace(index(sound).find("\"id\":5"), 6, "\"id\":4294967301")},
      {"an id twice", R"({"format":1,"documents":[{"id":5,"versions":[]},{"id":5,"versions":[]}]})"},
  };
  for (const auto& [what, text] : texts) {
    SCOPED_TRACE(what);
    TempDir dir;
    const std::string folder = dir.Root() + kVersionFolderName + "/";
    WriteFile(folder + "index.json", text);
    VersionStore store(dir.Root(), [] { return kNow; });
    EXPECT_TRUE(store.Versions(5).empty());
    WriteFile(dir.Path("a_5.doc"), "new");
    ASSERT_EQ(store.Capture(5, dir.Path("a_5.doc"), VersionSource::Open), Captured::New);
    // On its first write the store keeps the rejected text byte for byte beside the index, under a
    // name ending in the clock's time.
    EXPECT_EQ(ReadFile(folder + "index.json.damaged-" + std::to_string(kNow)), text);
    // A store opened without a test clock reads the new index that was written in place of the
    // damaged one.
    EXPECT_EQ(VersionStore(dir.Root()).Read(5, 1), "new");
  }
  // The sound text the rows start from reads.
  EXPECT_TRUE(ParseIndex(index(sound)));
}

TEST(VersionIndexText, ReadsBackWhatItWrote) {
  VersionIndex index;
  Version v;
  v.k = 3;
  v.time = -5;
  v.size = 70000;
  v.sha256 = Sha256Hex("x");
  v.file = "合同_5.docx";
  v.source = VersionSource::Save;
  v.label = "签字版 \"最终\"\n";
  // The repeated hash checks that the chunk list keeps duplicates and their order through the
  // text.
  v.chunks = {Sha256Hex("a"), Sha256Hex("b"), Sha256Hex("a")};
  index[0].versions = {v};
  v.k = 7;
  v.label.clear();
  v.source = VersionSource::Restore;
  index[0].versions.push_back(v);
  // The UINT64_MAX field must survive the text unchanged, along with the negative time and the
  // label's quotes and newline.
  index[-2].seen = SeenFile{12, 1767312000123456789, UINT64_MAX, Sha256Hex("y")};
  index[5].versions = {v};
  // Ids 0, -2 and 5, and the empty index on the next line, all round-trip through IndexText and
  // ParseIndex.
  EXPECT_EQ(ParseIndex(IndexText(index)), index);
  EXPECT_EQ(ParseIndex(IndexText({})), VersionIndex{});
}

}  // namespace
