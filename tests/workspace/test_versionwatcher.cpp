// The workspace keeps the open library's version history: every document is swept
// when the library opens and when the window is activated, a document is kept before
// it opens in its program, and a file written from outside is captured once it held
// still, however the writing program went about it.
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <ctime>
#include <filesystem>
#include <functional>

#include "library/library.h"
#include "scriptedprompts.h"
#include "workspace/versionwatcher.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

namespace {

constexpr int kQuietMs = 200;
constexpr int kWaitMs = 5000;

class VersionWatcherTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    App().CurLib->SetVersionClock([this] { return now_; });
    Plant("财务(合同:5 季度.xls:6) 说明:7");
    OpenWindow();
    watcher = frm->findChild<VersionWatcher*>("VersionWatcher");
    ASSERT_NE(watcher, nullptr);
    watcher->SetTiming({kQuietMs, kQuietMs, 60 * 60 * 1000});
    SweepEnds();
  }
  // The sweep runs between the window's events.
  void SweepEnds() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !watcher->Sweeping(); }, kWaitMs));
  }
  std::vector<Version> Versions(int32_t id) const { return App().CurLib->Versions().Versions(id); }
  // Whether the document's newest version came to hold the content within the wait.
  bool NewestBecomes(int32_t id, const std::string& content) {
    return QTest::qWaitFor(
        [&] { return !Versions(id).empty() && App().CurLib->Versions().Read(id, Versions(id)[0].k) == content; },
        kWaitMs);
  }
  std::string Contract() const { return DocPath("合同", 5, DtDoc); }
  std::vector<int32_t> Ks(int32_t id) const {
    std::vector<int32_t> ks;
    for (const Version& v : Versions(id)) ks.push_back(v.k);
    return ks;
  }
  void ThinningEnds() {
    QSignalSpy thinned(watcher, &VersionWatcher::Thinned);
    watcher->Thin();
    ASSERT_TRUE(thinned.wait(kWaitMs));
    EXPECT_FALSE(watcher->Thinning());
  }
  VersionWatcher* watcher = nullptr;
  int64_t now_ = std::time(nullptr);
};

TEST_F(VersionWatcherTest, EveryDocumentIsSweptWhenTheLibraryOpens) {
  for (const int32_t id : {5, 6, 7}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(Versions(id).size(), 1u);
    EXPECT_EQ(Versions(id)[0].source, VersionSource::Sweep);
  }
  EXPECT_EQ(Versions(5)[0].file, "合同_5.doc");
}

TEST_F(VersionWatcherTest, AFileWrittenFromOutsideIsCapturedOnceItHeldStill) {
  const std::string lock = LibDir() + ".~lock.合同_5.doc#";
  const struct {
    const char* way;
    std::function<void(const std::string& content)> write;
  } ways[] = {
      {"a temporary file renamed over it",
       [&](const std::string& content) {
         WriteFile(LibDir() + "lu4711.tmp", content);
         std::filesystem::rename(LibDir() + "lu4711.tmp", Contract());
       }},
      {"in place", [&](const std::string& content) { WriteFile(Contract(), content); }},
      {"in place, beside a lock file made and removed",
       [&](const std::string& content) {
         WriteFile(lock, "someone,host");
         WriteFile(Contract(), content.substr(0, 4));
         QTest::qWait(kQuietMs / 2);  // still growing: not yet a version
         WriteFile(Contract(), content);
         QTest::qWait(kQuietMs / 2);
         std::filesystem::remove(lock);
       }},
      {"in place with an MS Office lock file kept while it grows",
       [&](const std::string& content) {
         WriteFile(LibDir() + "~$合同_5.doc", "someone");
         for (size_t size = 1; size <= content.size(); size += 5) {
           WriteFile(Contract(), content.substr(0, size));
           QTest::qWait(kQuietMs / 4);
         }
         WriteFile(Contract(), content);
         std::filesystem::remove(LibDir() + "~$合同_5.doc");
       }},
  };
  size_t count = Versions(5).size();
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    const std::string content = std::string("written ") + way.way;
    way.write(content);
    ASSERT_TRUE(NewestBecomes(5, content));
    // As a change, whatever it went through on the way (a machine slow enough to
    // stall longer than the quiet period may have kept a step between too).
    EXPECT_GT(Versions(5).size(), count);
    count = Versions(5).size();
    EXPECT_EQ(Versions(5)[0].source, VersionSource::Change);
    EXPECT_EQ(mainFrame.hints.back(), "已保存「合同」的新版本");
  }
  EXPECT_EQ(Versions(6).size(), 1u);  // the other documents were left alone
  EXPECT_EQ(Versions(7).size(), 1u);
}

TEST_F(VersionWatcherTest, ActivationSweepsAndOpeningKeepsTheDocumentFirst) {
  WriteFile(DocPath("说明", 7, DtDoc), "edited while Pellico was in the background");
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(frm, &activate);
  SweepEnds();
  ASSERT_EQ(Versions(7).size(), 2u);
  EXPECT_EQ(Versions(7)[0].source, VersionSource::Sweep);
  EXPECT_EQ(mainFrame.hints.back(), "已保存「说明」的新版本");

  ScriptedPrompts prompts;
  WriteFile(DocPath("说明", 7, DtDoc), "edited again");
  NodeAt({"说明"})->SetSelected(true);
  prompts.ExpectOpenDocument(DocPath("说明", 7, DtDoc), "application/msword");
  Command("N_ModiDoc");
  ASSERT_EQ(Versions(7).size(), 3u);
  EXPECT_EQ(Versions(7)[0].source, VersionSource::Open);
}

// Thinning runs beside the window: versions past their age go, and with a cap the
// oldest that may; their objects are removed from the disk, the others read whole.
TEST_F(VersionWatcherTest, ThinningLetsGoWhatTheRulesAndTheCapLetGo) {
  VersionStore& store = App().CurLib->Versions();
  const int64_t today = now_;
  now_ = today - 40 * 24 * 3600;  // the day 合同's versions were made
  for (int step = 0; step < 3; ++step) {
    now_ += 60;
    WriteFile(Contract(), "合同, edit " + std::to_string(step) + std::string(20000, 'x'));
    ASSERT_EQ(store.Capture(5, Contract(), VersionSource::Change), VersionStore::Captured::New);
  }
  ASSERT_EQ(Ks(5), (std::vector<int32_t>{4, 3, 2, 1}));
  now_ = today;
  WriteFile(Contract(), "合同 today");
  ASSERT_EQ(store.Capture(5, Contract(), VersionSource::Change), VersionStore::Captured::New);
  // Written before the thinning began: a collection keeps what is newer.
  for (const auto& [hash, bytes] : VersionObjects(store.Folder()).List())
    std::filesystem::last_write_time(store.Folder() + "objects/" + hash.substr(0, 2) + "/" + hash,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  const int64_t stored = store.StoredBytes();

  watcher->SetSpaceCap(int64_t(1) << 30);  // room enough: the age rules alone
  ThinningEnds();                          // one a day after the first day: the first and the day's newest stay
  EXPECT_EQ(Ks(5), (std::vector<int32_t>{5, 4, 1}));
  EXPECT_LT(store.StoredBytes(), stored);

  watcher->SetSpaceCap(1);  // beyond any: all that may go goes
  ThinningEnds();
  EXPECT_EQ(Ks(5), (std::vector<int32_t>{5, 1}));
  EXPECT_TRUE(store.Check().empty());
  EXPECT_EQ(store.Read(5, 5), "合同 today");
}

}  // namespace
