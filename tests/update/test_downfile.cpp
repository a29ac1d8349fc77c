// The downloader: file and loopback web addresses, the temporary file that only a
// complete transfer turns into the target, the events, the size cap, the stall, the
// kinds of failure, transfers run on a thread of their own, and the cancel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cancellingrunner.h"
#include "loopbackserver.h"
#include "releasefixture.h"
#include "update/downfile.h"

namespace {

namespace fs = std::filesystem;

std::string FileUrl(const std::string& path) { return "file://" + path; }

// Names in the folder other than the expected ones: left-over temporary files.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Counts the completion calls and keeps the arguments of the last one; status starts true, so a
// test expecting false sees it only if the handler ran.
struct Completion {
  int calls = 0;
  std::string source, dest, error;
  bool status = true;
};

void Record(TDownFile& d, Completion& c) {
  // The lambda holds c by reference, so c must outlive every download made with d.
  d.OnComplete = [&c](const std::string& s, const std::string& t, bool ok, const std::string& e) {
    ++c.calls;
    c.source = s;
    c.dest = t;
    c.status = ok;
    c.error = e;
  };
}

// A 100000-byte body over a file address. The first progress report must carry the begin status,
// and the last must show 100000 of 100000 with the end status. Entries then shows that no
// temporary file was left beside the target.
TEST(DownFile, FileAddressReplacesTheTargetAndReportsProgress) {
  ReleaseFixture f;
  const std::string body(100000, 'n');
  WriteFile(f.release + "Varnel", body);
  WriteFile(f.app + "Varnel", "old");
  TDownFile d;
  Completion c;
  Record(d, c);
  std::vector<std::tuple<uint64_t, uint64_t, int>> reports;
  d.OnProgress = [&](uint64_t p, uint64_t max, int status, const std::string& text) {
    reports.emplace_back(p, max, status);
    EXPECT_EQ(text, FileUrl(f.release + "Varnel"));
  };
  EXPECT_TRUE(d.DownLoad(FileUrl(f.release + "Varnel"), f.app + "Varnel"));
  EXPECT_EQ(ReadFile(f.app + "Varnel"), body);
  EXPECT_EQ(c.calls, 1);
  EXPECT_TRUE(c.status);
  EXPECT_EQ(c.error, "");
  EXPECT_EQ(c.source, FileUrl(f.release + "Varnel"));
  EXPECT_EQ(c.dest, f.app + "Varnel");
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(std::get<2>(reports.front()), BindStatusBeginDownloadData);
  EXPECT_EQ(reports.back(), std::make_tuple(uint64_t{100000}, uint64_t{100000}, int{BindStatusEndDownloadData}));
  EXPECT_EQ(Entries(f.app), std::vector<std::string>{"Varnel"});
}

TEST(DownFile, ReplacedFileKeepsItsModesAndNewFileGetsOrdinaryModes) {
  ReleaseFixture f;
  WriteFile(f.release + "Varnel", "new");
  WriteFile(f.app + "Varnel", "old");
  // The replaced target is made runnable first; the test expects the download to keep 0755 rather
  // than take the mode a new file gets.
  chmod((f.app + "Varnel").c_str(), 0755);
  TDownFile d;
  ASSERT_TRUE(d.DownLoad(FileUrl(f.release + "Varnel"), f.app + "Varnel"));
  ASSERT_TRUE(d.DownLoad(FileUrl(f.release + "Varnel"), f.app + "fresh"));
  struct stat st;
  stat((f.app + "Varnel").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // umask can only be read by setting it, and the second call restores it; with a mask of 022, the
  // new file is expected at 0644.
  const mode_t mask = umask(0);
  umask(mask);
  stat((f.app + "fresh").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST(DownFile, FailuresLeaveTheTargetAsItWas) {
  ReleaseFixture f;
  LoopbackServer server(f.serverRoot);
  ASSERT_TRUE(server.Running());
  WriteFile(f.release + "big", std::string(5000, 'b'));
  LoopbackServer silent{LoopbackServer::NeverAnswers{}};
  ASSERT_TRUE(silent.Running());
  struct Case {
    std::string source;
    uint64_t cap;
    TDownFailure failure;
  };
  // Each case pairs a source with the size cap and the failure kind it must produce. The 5000-byte
  // body against a cap of 4096 is the too-large case, over both a file address and http.
  const Case cases[] = {
      {FileUrl(f.release + "missing"), TDownFile::kDefaultMaxBytes, TDownFailure::Other},
      {server.Base() + "/DeRari/Varnel/missing", TDownFile::kDefaultMaxBytes, TDownFailure::Other},  // HTTP 404
      {FileUrl(f.release + "big"), 4096, TDownFailure::Other},
      {server.Base() + "/DeRari/Varnel/big", 4096, TDownFailure::Other},
      {"http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/x", TDownFile::kDefaultMaxBytes,
       TDownFailure::Unreachable},
      {silent.Base() + "/x", TDownFile::kDefaultMaxBytes, TDownFailure::NoAnswer},  // past the stall time
      {"ftp://127.0.0.1/x", TDownFile::kDefaultMaxBytes, TDownFailure::Other},      // not a protocol of ours
  };
  for (const Case& c : cases) {
    // The target is rewritten in each round, so every case starts from the same old contents.
    WriteFile(f.app + "target", "old contents");
    TDownFile d;
    d.SetMaxBytes(c.cap);
    // A stall time of one second keeps the silent-server case short.
    d.SetStallSeconds(1);
    Completion done;
    Record(d, done);
    EXPECT_FALSE(d.DownLoad(c.source, f.app + "target")) << c.source;
    EXPECT_EQ(ReadFile(f.app + "target"), "old contents") << c.source;
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(done.status);
    EXPECT_FALSE(done.error.empty()) << c.source;
    EXPECT_EQ(d.LastError(), done.error);
    EXPECT_EQ(d.LastFailure(), c.failure) << c.source;
    // Only the target may remain: a failed download must remove its temporary file.
    EXPECT_EQ(Entries(f.app), std::vector<std::string>{"target"}) << c.source;
  }
}

TEST(DownFile, HttpFetchAndCapJustAboveTheBody) {
  ReleaseFixture f;
  LoopbackServer server(f.serverRoot);
  ASSERT_TRUE(server.Running());
  // The name has a blank and non-ASCII characters, which the address below requests in
  // percent-escaped form.
  WriteFile(f.release + "甲 乙.txt", std::string(4096, 'x'));
  TDownFile d;
  d.SetMaxBytes(4096);  // exactly the body: allowed
  EXPECT_TRUE(d.DownLoad(server.Base() + "/DeRari/Varnel/%E7%94%B2%20%E4%B9%99.txt", f.app + "got")) << d.LastError();
  EXPECT_EQ(ReadFile(f.app + "got"), std::string(4096, 'x'));
}

TEST(DownFile, BodyOfUnknownLengthStopsAtTheCallersCap) {
  ReleaseFixture f;
  LoopbackServer server(f.serverRoot);
  ASSERT_TRUE(server.Running());
  // A 16 MiB body against a 64 KiB cap passed to DownLoad, so a transfer that read the whole body
  // would stand far above the bound checked below.
  const uint64_t cap = 64 * 1024;
  const size_t body = 16 * 1024 * 1024;
  WriteFile(f.release + "Update.txt", std::string(body, 'u'));
  WriteFile(f.app + "Update.txt", "old list");
  struct Case {
    const char* query;
    uint64_t ownCap;  // the downloader's own cap, the smaller one counting
  };
  // The cases: no length sent with the default cap, a length sent with the default cap, and no
  // length sent with a downloader cap of 32 KiB, where the smaller cap must be reported.
  for (const Case& c : {Case{"?unsized", TDownFile::kDefaultMaxBytes}, Case{"", TDownFile::kDefaultMaxBytes},
                        Case{"?unsized", cap / 2}}) {
    SCOPED_TRACE(std::string(c.query) + " " + std::to_string(c.ownCap));
    TDownFile d;
    d.SetMaxBytes(c.ownCap);
    uint64_t mostReceived = 0;
    d.OnProgress = [&](uint64_t received, uint64_t, int, const std::string&) {
      mostReceived = std::max(mostReceived, received);
    };
    EXPECT_FALSE(d.DownLoad(server.Base() + "/DeRari/Varnel/Update.txt" + c.query, f.app + "Update.txt", cap));
    // In the last case the message names 32768, the smaller of 65536 and 32768.
    EXPECT_EQ(d.LastError(),
              "stopped: the file is larger than the " + std::to_string(std::min(cap, c.ownCap)) + " bytes allowed");
    // Stopped within a buffer of the cap, far from the whole body.
    EXPECT_LE(mostReceived, 2 * cap);
    EXPECT_EQ(ReadFile(f.app + "Update.txt"), "old list");
    EXPECT_EQ(Entries(f.app), std::vector<std::string>{"Update.txt"});
  }
}

TEST(DownFile, HttpsServerWithACertificateNobodyVouchesForIsRefused) {
  ReleaseFixture f;
  const std::string pem = f.root + "server.pem";
  ASSERT_EQ(std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                         "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                         pem + "' -out '" + f.root + "cert.pem' >/dev/null 2>&1 && cat '" + f.root + "cert.pem' >> '" +
                         pem + "'")
                            .c_str()),
            0);
  LoopbackServer server(f.serverRoot, pem);
  ASSERT_TRUE(server.Running());
  WriteFile(f.release + "Varnel", "served over https");
  WriteFile(f.app + "Varnel", "old");
  TDownFile d;
  // Nothing was set up to trust this certificate, so the download must fail with an error that
  // mentions the certificate.
  EXPECT_FALSE(d.DownLoad(server.Base() + "/DeRari/Varnel/Varnel", f.app + "Varnel"));
  EXPECT_NE(d.LastError().find("certificate"), std::string::npos) << d.LastError();
  EXPECT_EQ(ReadFile(f.app + "Varnel"), "old");
}

// Without OnComplete or OnProgress set, a failure only returns false; the second call aims at a
// folder that does not exist.
TEST(DownFile, FailureWithoutHandlersJustReturns) {
  ReleaseFixture f;
  TDownFile d;
  EXPECT_FALSE(d.DownLoad(FileUrl(f.release + "missing"), f.app + "target"));
  EXPECT_FALSE(fs::exists(f.app + "target"));
  EXPECT_FALSE(d.DownLoad(FileUrl(f.release + "missing"), f.root + "no-such-folder/target"));
  EXPECT_FALSE(d.LastError().empty());
}

TEST(DownFile, ErrorRaisedInProgressHandlerBecomesTheErrorText) {
  ReleaseFixture f;
  WriteFile(f.release + "Varnel", std::string(100000, 'n'));
  WriteFile(f.app + "Varnel", "old");
  TDownFile d;
  Completion c;
  Record(d, c);
  // A std::runtime_error thrown from the progress handler ends the download, and its text becomes
  // the error passed to the completion handler.
  d.OnProgress = [](uint64_t, uint64_t, int, const std::string&) { throw std::runtime_error("用户取消"); };
  EXPECT_FALSE(d.DownLoad(FileUrl(f.release + "Varnel"), f.app + "Varnel"));
  EXPECT_EQ(c.calls, 1);
  EXPECT_FALSE(c.status);
  EXPECT_EQ(c.error, "用户取消");
  EXPECT_EQ(ReadFile(f.app + "Varnel"), "old");
  EXPECT_EQ(Entries(f.app), std::vector<std::string>{"Varnel"});
  // The downloader stays usable.
  d.OnProgress = nullptr;
  EXPECT_TRUE(d.DownLoad(FileUrl(f.release + "Varnel"), f.app + "Varnel"));
  EXPECT_TRUE(c.status);
}

TEST(DownFile, OtherKindsOfErrorPassOnToTheCaller) {
  ReleaseFixture f;
  WriteFile(f.release + "Varnel", std::string(1000, 'n'));
  TDownFile d;
  Completion c;
  Record(d, c);
  // A thrown value that is not a std::exception reaches the caller: the completion handler does
  // not run and no file is left.
  d.OnProgress = [](uint64_t, uint64_t, int, const std::string&) { throw 42; };
  EXPECT_THROW(d.DownLoad(FileUrl(f.release + "Varnel"), f.app + "Varnel"), int);
  EXPECT_EQ(c.calls, 0);
  EXPECT_FALSE(fs::exists(f.app + "Varnel"));
  EXPECT_TRUE(Entries(f.app).empty());
}

// Runs each transfer on a thread of its own, as the download window does; with
// cancelAfter set, the calling thread cancels the download that long after its
// transfer began and measures how long the transfer takes to end after that.
class ThreadRunner : public TTransferRunner {
 public:
  // The transfer runs on the worker thread while the caller waits in Run until join, so no report
  // or completion can come after the call returns.
  void Run(TDownFile& downFile, const std::string&, const std::function<void()>& transfer) override {
    std::thread worker(transfer);
    if (cancelAfter) {
      std::this_thread::sleep_for(*cancelAfter);
      const auto cancelled = std::chrono::steady_clock::now();
      downFile.Cancel();
      // cancelToEnd runs from the Cancel call to the end of the worker, which is the time the
      // promptness test bounds.
      worker.join();
      cancelToEnd = std::chrono::steady_clock::now() - cancelled;
    } else {
      worker.join();
    }
  }

  std::optional<std::chrono::milliseconds> cancelAfter;
  std::chrono::steady_clock::duration cancelToEnd{};
};

// The begin report must come from the worker thread, while the end report and the completion come
// on the calling thread; the second member of each pair records which thread it was.
TEST(DownFile, TransferOnAThreadOfItsOwnCompletesOnTheCaller) {
  ReleaseFixture f;
  WriteFile(f.release + "Varnel", std::string(100000, 'n'));
  TDownFile d;
  ThreadRunner runner;
  d.SetRunner(&runner);
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::pair<int, bool>> reports;  // status, on the caller's thread
  d.OnProgress = [&](uint64_t, uint64_t, int status, const std::string&) {
    reports.emplace_back(status, std::this_thread::get_id() == caller);
  };
  std::optional<bool> completedOnCaller;
  d.OnComplete = [&](const std::string&, const std::string&, bool, const std::string&) {
    completedOnCaller = std::this_thread::get_id() == caller;
  };
  EXPECT_TRUE(d.DownLoad(FileUrl(f.release + "Varnel"), f.app + "Varnel")) << d.LastError();
  EXPECT_EQ(ReadFile(f.app + "Varnel"), std::string(100000, 'n'));
  EXPECT_EQ(d.LastFailure(), TDownFailure::None);
  EXPECT_EQ(d.Received(), 100000u);
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports.front(), std::make_pair(int{BindStatusBeginDownloadData}, false));
  EXPECT_EQ(reports.back(), std::make_pair(int{BindStatusEndDownloadData}, true));
  EXPECT_EQ(completedOnCaller, true);
}

TEST(DownFile, CancelEndsADownloadThatWaitsOnASilentServerPromptly) {
  ReleaseFixture f;
  LoopbackServer silent{LoopbackServer::NeverAnswers{}};
  ASSERT_TRUE(silent.Running());
  WriteFile(f.app + "target", "old");
  TDownFile d;  // the stall time-out of a minute stays as it is
  ThreadRunner runner;
  // 200 ms lets the request reach the silent server and start waiting before the cancel comes.
  runner.cancelAfter = std::chrono::milliseconds(200);
  d.SetRunner(&runner);
  Completion c;
  Record(d, c);
  EXPECT_FALSE(d.DownLoad(silent.Base() + "/x", f.app + "target"));
  EXPECT_EQ(d.LastFailure(), TDownFailure::Cancelled);
  EXPECT_EQ(c.calls, 1);
  EXPECT_FALSE(c.status);
  // Far below the stall time-out: the transfer looks at the cancel while it waits.
  EXPECT_LT(runner.cancelToEnd, std::chrono::seconds(5));
  EXPECT_EQ(ReadFile(f.app + "target"), "old");
  EXPECT_EQ(Entries(f.app), std::vector<std::string>{"target"});
}

// CancellingRunner(1, ...) cancels the first download either before its transfer or after the
// transfer has written everything; both must count as Cancelled and leave the old target.
TEST(DownFile, CancelBeforeOrJustAfterTheTransferLeavesTheTarget) {
  ReleaseFixture f;
  WriteFile(f.release + "Varnel", "new");
  for (CancellingRunner::When when : {CancellingRunner::Before, CancellingRunner::After}) {
    WriteFile(f.app + "Varnel", "old");
    TDownFile d;
    CancellingRunner runner(1, when);
    d.SetRunner(&runner);
    EXPECT_FALSE(d.DownLoad(FileUrl(f.release + "Varnel"), f.app + "Varnel"));
    EXPECT_EQ(d.LastFailure(), TDownFailure::Cancelled);
    EXPECT_EQ(ReadFile(f.app + "Varnel"), "old");
    EXPECT_EQ(Entries(f.app), std::vector<std::string>{"Varnel"});
    // The cancel ended that download only.
    EXPECT_TRUE(d.DownLoad(FileUrl(f.release + "Varnel"), f.app + "Varnel")) << d.LastError();
    EXPECT_EQ(ReadFile(f.app + "Varnel"), "new");
  }
}

}  // namespace
