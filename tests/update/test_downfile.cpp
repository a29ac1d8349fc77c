// The downloader: file and loopback web addresses, the temporary file that only a
// complete transfer turns into the target, the events, the size cap and the stall.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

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

struct Completion {
  int calls = 0;
  std::string source, dest, error;
  bool status = true;
};

void Record(TDownFile& d, Completion& c) {
  d.OnComplete = [&c](const std::string& s, const std::string& t, bool ok, const std::string& e) {
    ++c.calls;
    c.source = s;
    c.dest = t;
    c.status = ok;
    c.error = e;
  };
}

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
  chmod((f.app + "Varnel").c_str(), 0755);
  TDownFile d;
  ASSERT_TRUE(d.DownLoad(FileUrl(f.release + "Varnel"), f.app + "Varnel"));
  ASSERT_TRUE(d.DownLoad(FileUrl(f.release + "Varnel"), f.app + "fresh"));
  struct stat st;
  stat((f.app + "Varnel").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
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
  struct Case {
    std::string source;
    uint64_t cap;
  };
  const Case cases[] = {
      {FileUrl(f.release + "missing"), TDownFile::kDefaultMaxBytes},
      {server.Base() + "/DeRari/Varnel/missing", TDownFile::kDefaultMaxBytes},  // HTTP 404
      {FileUrl(f.release + "big"), 4096},
      {server.Base() + "/DeRari/Varnel/big", 4096},
      {"http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/x", TDownFile::kDefaultMaxBytes},
      {"ftp://127.0.0.1/x", TDownFile::kDefaultMaxBytes},  // not a protocol of ours
  };
  for (const Case& c : cases) {
    WriteFile(f.app + "target", "old contents");
    TDownFile d;
    d.SetMaxBytes(c.cap);
    Completion done;
    Record(d, done);
    EXPECT_FALSE(d.DownLoad(c.source, f.app + "target")) << c.source;
    EXPECT_EQ(ReadFile(f.app + "target"), "old contents") << c.source;
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(done.status);
    EXPECT_FALSE(done.error.empty()) << c.source;
    EXPECT_EQ(d.LastError(), done.error);
    EXPECT_EQ(Entries(f.app), std::vector<std::string>{"target"}) << c.source;
  }
}

TEST(DownFile, HttpFetchAndCapJustAboveTheBody) {
  ReleaseFixture f;
  LoopbackServer server(f.serverRoot);
  ASSERT_TRUE(server.Running());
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
  const uint64_t cap = 64 * 1024;
  const size_t body = 16 * 1024 * 1024;
  WriteFile(f.release + "Update.txt", std::string(body, 'u'));
  WriteFile(f.app + "Update.txt", "old list");
  struct Case {
    const char* query;
    uint64_t ownCap;  // the downloader's own cap, the smaller one counting
  };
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
  EXPECT_FALSE(d.DownLoad(server.Base() + "/DeRari/Varnel/Varnel", f.app + "Varnel"));
  EXPECT_NE(d.LastError().find("certificate"), std::string::npos) << d.LastError();
  EXPECT_EQ(ReadFile(f.app + "Varnel"), "old");
}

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
  d.OnProgress = [](uint64_t, uint64_t, int, const std::string&) { throw 42; };
  EXPECT_THROW(d.DownLoad(FileUrl(f.release + "Varnel"), f.app + "Varnel"), int);
  EXPECT_EQ(c.calls, 0);
  EXPECT_FALSE(fs::exists(f.app + "Varnel"));
  EXPECT_TRUE(Entries(f.app).empty());
}

TEST(DownFile, StalledTransferFails) {
  ReleaseFixture f;
  // A listening socket that never answers: the connection is accepted by the
  // system, the request is never answered.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(s, 1), 0);
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  TDownFile d;
  d.SetStallSeconds(1);
  WriteFile(f.app + "target", "old");
  EXPECT_FALSE(d.DownLoad("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x", f.app + "target"));
  EXPECT_EQ(ReadFile(f.app + "target"), "old");
  close(s);
}

}  // namespace
