/*
 * Runs OfficeConverter against shell-script workers that speak its tab-and-line protocol. It
 * checks that one worker serves many files and that a failed file comes back with a reason. It
 * also checks that a timeout, a cancel, a death or closed input ends the worker with every process
 * it started, and that a fresh worker is started for the next file. Each test writes a script into
 * the TempDir through Worker. The script appends pids and starts to files in that directory, which
 * Pids and Starts read back, while Alive, Reaped and AllGone check those pids through /proc and
 * waitpid.
 */
#include "preview/officeconverter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "library/boundedrun.h"
#include "testfiles.h"

namespace {

using Clock = std::chrono::steady_clock;

// A worker speaking the converter's lines, whose behaviour each file's name chooses.
// It notes its own pid and those of the processes it starts in "pids", and each start
// in "starts"; it keeps a child of its own running all along, as LibreOffice would be.
constexpr const char* kFakeWorker = R"(cd "$1"
echo $$ >> pids
echo started >> starts
sleep 1000 > /dev/null &
echo $! >> pids
echo "warming up"
echo ready
while IFS='	' read -r pdf file; do
  case "${file##*/}" in
    *hang*) sleep 1000 & echo $! >> pids; wait ;;
    *fail*) echo "fail cannot read $file" ;;
    *exit*) exit 0 ;;
    *closein*) exec 0<&-; cp fixture.pdf "$pdf"; echo ok; sleep 1000 & echo $! >> pids; wait ;;
    *nopdf*) echo ok ;;
    *empty*) : > "$pdf"; echo ok ;;
    *) cp fixture.pdf "$pdf"; echo ok ;;
  esac
  case "${file##*/}" in *stubborn*) stubborn=1 ;; esac
done
echo clean > ended
if [ -n "$stubborn" ]; then sleep 1000 & echo $! >> pids; wait; fi
)";

// Starts its lasting child and then waits on it forever without printing "ready", so only the
// start limit can end the wait. It records exactly two pids, which AWorkerNeverReadyIsEnded
// counts.
constexpr const char* kNeverReady = R"(cd "$1"
echo $$ >> pids
sleep 1000 > /dev/null &
echo $! >> pids
wait
)";

// The bytes the fake worker copies into each PDF it makes. Tests compare output against it, and
// TellsWhyAFileFailed writes it into out.pdf beforehand so that a PDF left from before must not
// pass as a new result.
constexpr const char* kFixture = "%PDF-1.4 a first page";

class OfficeConverterTest : public ::testing::Test {
 protected:
  // The default branch of the fake worker copies this file after it cds into $1, the temp
  // directory.
  void SetUp() override { WriteFile(dir_.Path("fixture.pdf"), kFixture); }

  // Passes the temp directory as $1 so the script works beside the test files. Note the order: the
  // returned Options hold argv, then the start limit, then the per-file limit, all in
  // milliseconds, while this helper takes the per-file limit first. For example,
  // Worker(kNeverReady, 10000, 300) gives the worker 300 ms to become ready.
  OfficeConverter::Options Worker(const char* script, int perFileMs = 10000, int startMs = 10000) {
    WriteFile(dir_.Path("worker.sh"), script);
    return {{"/bin/sh", dir_.Path("worker.sh"), dir_.Root()}, startMs, perFileMs};
  }

  // Returns the pids in the order they were appended: the worker itself, its lasting child, then
  // any child started over a hung file. Across several starts the list holds every worker's pids,
  // so front() is the first worker.
  std::vector<pid_t> Pids() const {
    std::istringstream lines(ReadFile(dir_.Path("pids")));
    std::vector<pid_t> pids;
    for (pid_t pid; lines >> pid;) pids.push_back(pid);
    return pids;
  }

  // One line is appended to "starts" per worker launch, so the count tells how often the converter
  // had to start a worker.
  int Starts() const {
    const std::string starts = ReadFile(dir_.Path("starts"));
    return static_cast<int>(std::count(starts.begin(), starts.end(), '\n'));
  }

  TempDir dir_;
};

// Whether the process runs; one killed but not yet reaped by its new parent does not.
bool Alive(pid_t pid) {
  // A process that has fully gone has no stat file, so getline fails and the result is false.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The command name in parentheses may itself hold ')', so the last one ends it. In "123 (sh) S
  // ...", ')' is at index 7 and the state letter 'S' at index 9.
  const size_t nameEnd = line.rfind(')');
  return nameEnd != std::string::npos && line.size() > nameEnd + 2 && line[nameEnd + 2] != 'Z';
}

// Whether our child was reaped (it is no zombie).
bool Reaped(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// Whether all the processes are gone within a few seconds (a kill takes a moment).
bool AllGone(const std::vector<pid_t>& pids) {
  // Polls every 20 ms for up to five seconds. The result is false if any pid still runs at the
  // deadline.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    if (std::none_of(pids.begin(), pids.end(), Alive)) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The why string starts as "stale" to show that a success clears it. A single start across both
// files shows the same worker served them.
TEST_F(OfficeConverterTest, ConvertsFilesWithOneWorker) {
  OfficeConverter converter(Worker(kFakeWorker));
  for (const char* name : {"a.doc", "b.xls"}) {
    const std::string pdf = dir_.Path(std::string(name) + ".pdf");
    std::string why = "stale";
    EXPECT_TRUE(converter.ConvertToPdf(dir_.Path(name), pdf, why)) << why;
    EXPECT_EQ(why, "");
    EXPECT_EQ(ReadFile(pdf), kFixture);
  }
  EXPECT_TRUE(converter.Running());
  EXPECT_EQ(Starts(), 1);
}

// Each failure leaves the worker running, and the start count stays 1, so a bad file does not cost
// a restart.
TEST_F(OfficeConverterTest, TellsWhyAFileFailedAndKeepsTheWorker) {
  struct Case {
    const char* file;
    const char* why;
  } cases[] = {
      {"fail.doc", "cannot read"},  // the worker's own reason
      {"nopdf.doc", "no PDF"},      // "ok", but the PDF is the one from before
      {"empty.doc", "no PDF"},
  };
  OfficeConverter converter(Worker(kFakeWorker));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFile(dir_.Path("out.pdf"), kFixture);
    std::string why;
    EXPECT_FALSE(converter.ConvertToPdf(dir_.Path(c.file), dir_.Path("out.pdf"), why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  EXPECT_TRUE(converter.Running());
  EXPECT_EQ(Starts(), 1);
}

TEST_F(OfficeConverterTest, AFileThatTakesTooLongEndsTheWorkerAndAllItStarted) {
  // The per-file limit is 300 ms, while the hang branch backgrounds a sleep and waits on it, so
  // only the converter's limit can end the wait.
  OfficeConverter converter(Worker(kFakeWorker, 300));
  std::string why;
  const auto started = Clock::now();
  EXPECT_FALSE(converter.ConvertToPdf(dir_.Path("hang.doc"), dir_.Path("out.pdf"), why));
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
  // The 300 ms limit is expected to appear in the reason written in seconds.
  EXPECT_NE(why.find("0.3 s"), std::string::npos) << why;
  EXPECT_FALSE(converter.Running());
  const std::vector<pid_t> pids = Pids();
  EXPECT_EQ(pids.size(), 3u);  // the worker, its lasting child and the one on the file
  EXPECT_TRUE(AllGone(pids));
  // The worker is this process's child; Reaped fails if it is still running or left as a zombie.
  EXPECT_TRUE(Reaped(pids.front()));

  // The converter, left without a worker, starts a second one for the next file.
  EXPECT_TRUE(converter.ConvertToPdf(dir_.Path("a.doc"), dir_.Path("out.pdf"), why)) << why;
  EXPECT_EQ(Starts(), 2);
}

// The per-file limit is ten seconds and the flag is raised after 200 ms. Returning well under five
// seconds shows the converter watches the flag while it waits rather than only at its limit.
TEST_F(OfficeConverterTest, ACancelFromAnotherThreadEndsTheWorkerAtOnce) {
  OfficeConverter converter(Worker(kFakeWorker));  // ten seconds a file
  std::atomic<bool> cancel = false;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel = true;
  });
  std::string why;
  const auto started = Clock::now();
  EXPECT_FALSE(converter.ConvertToPdf(dir_.Path("hang.doc"), dir_.Path("out.pdf"), why, &cancel));
  canceller.join();
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
  EXPECT_NE(why.find("cancelled"), std::string::npos) << why;
  EXPECT_FALSE(converter.Running());
  EXPECT_TRUE(AllGone(Pids()));
}

TEST_F(OfficeConverterTest, AWorkerThatEndsOverAFileIsStartedAgainForTheNext) {
  OfficeConverter converter(Worker(kFakeWorker));
  std::string why;
  // The exit branch makes the worker leave with status 0 in the middle of the file, before it
  // answers.
  EXPECT_FALSE(converter.ConvertToPdf(dir_.Path("exit.doc"), dir_.Path("out.pdf"), why));
  EXPECT_NE(why.find("ended"), std::string::npos) << why;
  EXPECT_FALSE(converter.Running());
  EXPECT_TRUE(AllGone(Pids()));

  EXPECT_TRUE(converter.ConvertToPdf(dir_.Path("a.doc"), dir_.Path("out.pdf"), why)) << why;
  EXPECT_EQ(Starts(), 2);
}

TEST_F(OfficeConverterTest, AWorkerThatDiedBetweenFilesCostsTheNextFileNothing) {
  OfficeConverter converter(Worker(kFakeWorker));
  std::string why;
  ASSERT_TRUE(converter.ConvertToPdf(dir_.Path("a.doc"), dir_.Path("out.pdf"), why)) << why;
  // The first pid is the worker itself. Only it is killed; its lasting child is not checked here.
  const pid_t worker = Pids().front();
  kill(worker, SIGKILL);
  ASSERT_TRUE(AllGone({worker}));

  // The death happened between files, so this file must still succeed: the converter notices and
  // starts a new worker (start count 2) instead of failing the file.
  EXPECT_TRUE(converter.ConvertToPdf(dir_.Path("b.doc"), dir_.Path("out.pdf"), why)) << why;
  EXPECT_EQ(Starts(), 2);
}

// Writing to it then fails; it must not raise SIGPIPE, which would end this program.
TEST_F(OfficeConverterTest, AWorkerThatStoppedReadingIsEnded) {
  // Here the worker answers "ok" for this file, then closes its own input and waits. The next
  // request therefore writes into a pipe nobody reads.
  OfficeConverter converter(Worker(kFakeWorker));
  std::string why;
  ASSERT_TRUE(converter.ConvertToPdf(dir_.Path("closein.doc"), dir_.Path("out.pdf"), why)) << why;
  EXPECT_FALSE(converter.ConvertToPdf(dir_.Path("a.doc"), dir_.Path("out.pdf"), why));
  EXPECT_NE(why.find("ended"), std::string::npos) << why;
  EXPECT_TRUE(AllGone(Pids()));

  EXPECT_TRUE(converter.ConvertToPdf(dir_.Path("a.doc"), dir_.Path("out.pdf"), why)) << why;
  EXPECT_EQ(Starts(), 2);
}

TEST_F(OfficeConverterTest, AWorkerNeverReadyIsEnded) {
  // The per-file limit is ten seconds and the start limit is 300 ms. The script never says
  // "ready", so only the start limit applies.
  OfficeConverter converter(Worker(kNeverReady, 10000, 300));
  std::string why;
  const auto started = Clock::now();
  EXPECT_FALSE(converter.ConvertToPdf(dir_.Path("a.doc"), dir_.Path("out.pdf"), why));
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
  EXPECT_NE(why.find("not ready within 0.3 s"), std::string::npos) << why;
  EXPECT_FALSE(converter.Running());
  EXPECT_EQ(Pids().size(), 2u);
  EXPECT_TRUE(AllGone(Pids()));
}

TEST_F(OfficeConverterTest, AWorkerThatCannotStartIsTold) {
  struct Case {
    std::vector<std::string> argv;
    const char* why;
  } cases[] = {
      {{}, "no office worker"},
      {{dir_.Path("missing-worker")}, "ended before it was ready"},
  };
  for (const Case& c : cases) {
    // Only argv is given, so the limits take their defaults. An empty argv is refused outright,
    // and a program that does not exist counts as a worker that ended before it was ready.
    OfficeConverter converter({c.argv});
    std::string why;
    EXPECT_FALSE(converter.ConvertToPdf(dir_.Path("a.doc"), dir_.Path("out.pdf"), why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_FALSE(converter.Running());
  }
}

// The protocol separates the PDF path from the file path with a tab and ends each request with a
// newline, so either character in a path would break the line apart.
TEST_F(OfficeConverterTest, RefusesPathsWithTabsOrLineEnds) {
  struct Case {
    const char* file;
    const char* pdf;
  } cases[] = {
      {"a\tb.doc", "out.pdf"},
      {"a\nb.doc", "out.pdf"},
      {"a.doc", "out\t.pdf"},
  };
  OfficeConverter converter(Worker(kFakeWorker));
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(converter.ConvertToPdf(dir_.Path(c.file), dir_.Path(c.pdf), why));
    EXPECT_NE(why.find("tab"), std::string::npos) << why;
  }
  EXPECT_FALSE(converter.Running());
  // No start at all shows the paths are checked before any worker is launched.
  EXPECT_EQ(Starts(), 0);
}

// With a.doc the worker leaves its loop once its input is closed. The stubborn case sets a flag,
// so after its loop it waits on a new sleep and must be killed. The looser ten-second bound leaves
// room for the wait before that kill.
TEST_F(OfficeConverterTest, StopLetsTheWorkerEndAndLeavesNoProcess) {
  struct Case {
    const char* file;
    bool endsOnItsOwn;
  } cases[] = {
      {"a.doc", true}, {"stubborn.doc", false},  // still running after its input ended: killed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case needs only its own worker's pids and its own "ended" note, so the files from the
    // last case are removed first.
    std::filesystem::remove(dir_.Path("pids"));
    std::filesystem::remove(dir_.Path("ended"));
    OfficeConverter converter(Worker(kFakeWorker));
    std::string why;
    ASSERT_TRUE(converter.ConvertToPdf(dir_.Path(c.file), dir_.Path("out.pdf"), why)) << why;
    const auto started = Clock::now();
    converter.Stop();
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(c.endsOnItsOwn ? 2 : 10));
    EXPECT_FALSE(converter.Running());
    // Both cases write "clean", which shows that Stop first closes the worker's input so it can
    // leave its loop before anything is killed.
    EXPECT_EQ(ReadFile(dir_.Path("ended")), "clean\n");
    EXPECT_TRUE(AllGone(Pids()));
    EXPECT_TRUE(Reaped(Pids().front()));
  }
}

TEST_F(OfficeConverterTest, TheDestructorLeavesNoProcess) {
  {
    OfficeConverter converter(Worker(kFakeWorker));
    std::string why;
    ASSERT_TRUE(converter.ConvertToPdf(dir_.Path("a.doc"), dir_.Path("out.pdf"), why)) << why;
  }
  // The worker and its lasting child: a.doc started no further process.
  EXPECT_EQ(Pids().size(), 2u);
  EXPECT_TRUE(AllGone(Pids()));
  EXPECT_TRUE(Reaped(Pids().front()));
}

TEST_F(OfficeConverterTest, FindNeedsTheWorkerBesideThePrograms) {
  // The temp directory holds no worker script, so Find finds nothing.
  EXPECT_EQ(OfficeConverter::Find(dir_.Root()), std::nullopt);
}

// Only where LibreOffice and its Python bridge are installed.
TEST_F(OfficeConverterTest, LibreOfficeWritesTheFirstPageOfOfficeFiles) {
  // Looks for the real worker under the project's source tree; the test is skipped where Find
  // returns nothing.
  const std::optional<OfficeConverter::Options> options =
      OfficeConverter::Find(std::string(PELLICO_SOURCE_DIR) + "/app/officeworker/");
  if (!options) GTEST_SKIP() << "no LibreOffice with python3-uno";
  struct Case {
    const char* name;
    const char* content;
  } cases[] = {
      // Word documents are often RTF inside; LibreOffice goes by the content.
      {"three pages.doc", R"({\rtf1\ansi One\page Two\page Three})"},
      {"sheet.csv", "name,count\nfirst,1\nsecond,2\n"},
  };
  OfficeConverter converter(*options);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir_.Path(c.name), c.content);
    const std::string pdf = dir_.Path(std::string(c.name) + ".pdf");
    std::string why;
    ASSERT_TRUE(converter.ConvertToPdf(dir_.Path(c.name), pdf, why)) << why;
    EXPECT_EQ(ReadFile(pdf).rfind("%PDF", 0), 0u);
    // pdfinfo runs with a ten-second limit and at most 64 KiB of output kept.
    const BoundedRun info = RunBounded({"pdfinfo", pdf}, 10000, 1 << 16);
    ASSERT_EQ(info.ending, BoundedRun::Ended);
    // Whatever the source's length, only page one is converted, so the three-page RTF must also
    // give one page.
    EXPECT_TRUE(std::regex_search(info.output, std::regex("Pages: +1\n"))) << info.output;
  }
  std::string why;
  // A file that does not exist fails with a non-empty reason.
  EXPECT_FALSE(converter.ConvertToPdf(dir_.Path("missing.doc"), dir_.Path("missing.pdf"), why));
  EXPECT_NE(why, "");
  converter.Stop();
}

}  // namespace
