// varnel-tool from the outside: the built program run on files made from the
// stream's byte tables.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "hostilefiles.h"
#include "platform/filestamp.h"
#include "platform/folderlock.h"
#include "platform/fsops.h"
#include "platform/text.h"
#include "store/records.h"
#include "store/storefile.h"
#include "storetestsupport.h"
#include "streambuilder.h"
#include "toolfixture.h"

namespace {

// The dump of the worked example. Fields appear in the class's order, IsExpand is printed as its
// enumeration name "False", an absent ChildList is null, and the header shows progress 10000. The
// final newline is part of the expected output.
const char* const kWorkedExampleJson =
    R"({"header":{"password":false,"text":"","progress":10000},"list":{"att":{"class":"TAttOb","fields":{"Mc":"","ID":3,"PassWord":""}},)"
    R"("elements":[{"class":"TCodeOb","fields":{"Mc":"A","ID":1,"NodeID":0,"NodeStyle":"DtDoc","ChildList":null,"Text":"","IsExpand":"False"}}]}})"
    "\n";

// Head() puts the stream header in front of the body. dump must print the same JSON, with nothing
// on standard error, whether the file is compressed or raw.
TEST_F(ToolTest, DumpPrintsTheWorkedExampleInBothFileForms) {
  const std::string stream = StreamBuilder().Head().bytes() + WorkedExampleBody();
  for (const std::string& file : {Compress(stream), stream}) {
    ToolResult r = Run("dump " + File("lib.xxk", file));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kWorkedExampleJson);
    EXPECT_EQ(r.err, "");
  }
}

// The output file is inflated before the comparison, and must then equal header plus worked
// example byte for byte. write prints nothing on standard output.
TEST_F(ToolTest, WriteProducesTheWorkedExampleByteForByte) {
  std::string json = File("lib.json", kWorkedExampleJson);
  ToolResult r = Run("write " + json + " " + dir.Path("out.xxk"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Inflate(ReadFile(dir.Path("out.xxk"))), StreamBuilder().Head().bytes() + WorkedExampleBody());
}

// Each JSON already has the exact form dump prints: extreme int32 values, a null or negative
// progress, non-finite doubles written as the strings "NaN" and "-Infinity", and nested empty
// lists.
TEST_F(ToolTest, WriteThenDumpGivesTheSameJson) {
  const std::string kinds[] = {
      // a library tree with texts in Chinese, a header without count
      R"({"header":{"password":false,"text":"备注","progress":null},"list":{"att":{"class":"TAttOb","fields":{"Mc":"","ID":-5,"PassWord":"x"}},)"
      R"("elements":[{"class":"TCodeOb","fields":{"Mc":"资料 夹","ID":0,"NodeID":7,"NodeStyle":"DtFolder","ChildList":{"att":null,"elements":[)"
      R"({"class":"TCodeOb","fields":{"Mc":"表€😀","ID":2147483647,"NodeID":-2147483648,"NodeStyle":"DtXls","ChildList":{"att":null,"elements":[]},"Text":"t","IsExpand":"True"}}]},)"
      R"("Text":"","IsExpand":"False"}}]}})",
      // a catalogue with dates, an odd progress count
      R"({"header":{"password":false,"text":"","progress":-3},"list":{"att":{"class":"TGcAttOb","fields":{"Mc":"","Count":1,"PassWord":"pbkdf2"}},)"
      R"("elements":[{"class":"TGcOb","fields":{"Mc":"库一","CreDate":45123.73402777778,"Id":0}},)"
      R"({"class":"TGcOb","fields":{"Mc":"库二","CreDate":-0.1,"Id":3}},{"class":"TGcOb","fields":{"Mc":"","CreDate":"NaN","Id":0}},)"
      R"({"class":"TGcOb","fields":{"Mc":"","CreDate":"-Infinity","Id":0}},{"class":"TGcOb","fields":{"Mc":"","CreDate":1e-300,"Id":0}}]}})",
      // an empty list
      R"({"header":{"password":false,"text":"","progress":10000},"list":{"att":null,"elements":[]}})",
  };
  for (const std::string& json : kinds) {
    ToolResult w = Run("write " + File("in.json", json) + " " + dir.Path("out.xxk"));
    ASSERT_EQ(w.exitCode, 0) << w.err;
    ToolResult d = Run("dump " + dir.Path("out.xxk"));
    ASSERT_EQ(d.exitCode, 0) << d.err;
    // A write followed by a dump must reproduce the input exactly, plus a newline.
    EXPECT_EQ(d.out, json + "\n");
  }
}

TEST_F(ToolTest, WriteAcceptsAShortFormWithDefaults) {
  // The short form has no header and no att, and uses lower-case class, field and enumeration
  // names. The dump shows the defaults: progress 10000, att null, numbers 0, texts empty,
  // ChildList null and IsExpand "False".
  std::string json = R"({"list":{"elements":[{"class":"tcodeob","fields":{"mc":"x","nodestyle":"dtdoc"}}]}})";
  ToolResult w = Run("write - " + dir.Path("out.xxk"), json);
  ASSERT_EQ(w.exitCode, 0) << w.err;
  ToolResult d = Run("dump " + dir.Path("out.xxk"));
  EXPECT_EQ(
      d.out,
      R"({"header":{"password":false,"text":"","progress":10000},"list":{"att":null,"elements":[{"class":"TCodeOb",)"
      R"("fields":{"Mc":"x","ID":0,"NodeID":0,"NodeStyle":"DtDoc","ChildList":null,"Text":"","IsExpand":"False"}}]}})"
      "\n");
}

TEST_F(ToolTest, WriteRefusesBadInputAndLeavesTheOutputAlone) {
  struct Case {
    const char* json;
    const char* message;  // part of what standard error must say
  };
  // The cases include an ID of 2147483648 (one past int32's maximum) and 1.5, one field name
  // repeated in another case ("twice"), a header text over 14 bytes, elements of two classes (the
  // message names elements[1]), malformed or empty input, and a top-level array.
  const Case cases[] = {
      {R"({"list":{"elements":[{"class":"TNoSuch"}]}})", "TNoSuch"},
      {R"({"list":{"elements":[{"class":"TCodeOb","fields":{"Colour":"red"}}]}})", "Colour"},
      {R"({"list":{"elements":[{"class":"TCodeOb","fields":{"ID":"one"}}]}})", "ID"},
      {R"({"list":{"elements":[{"class":"TCodeOb","fields":{"ID":2147483648}}]}})", "ID"},
      {R"({"list":{"elements":[{"class":"TCodeOb","fields":{"ID":1.5}}]}})", "ID"},
      {R"({"list":{"elements":[{"class":"TCodeOb","fields":{"NodeStyle":"DtPdf"}}]}})", "DtPdf"},
      {R"({"list":{"elements":[{"class":"TCodeOb","fields":{"ChildList":[]}}]}})", "ChildList"},
      {R"({"list":{"elements":[{"class":"TGcOb","fields":{"CreDate":"soon"}}]}})", "CreDate"},
      {R"({"list":{"elements":[{"class":"TCodeOb"},{"class":"TGcOb"}]}})", "elements[1]"},
      {R"({"list":{"att":{"class":"TAttOb","fields":{"ID":1,"id":2}}}})", "twice"},
      {R"({"list":{"elements":{}}})", "elements"},
      {R"({"list":{"extra":1}})", "extra"},
      {R"({"list":null})", "list"},
      {R"({"header":{}})", "list"},
      {R"({"header":{"password":true},"list":{}})", "password"},
      {R"({"header":{"text":"这是一段超过十四个字节的说明"},"list":{}})", "14 bytes"},
      {R"({"header":{"progress":"many"},"list":{}})", "progress"},
      {R"({"header":{"colour":1},"list":{}})", "colour"},
      {R"({"list":{"elements":[)", "malformed"},
      {"[1,2]", "object"},
      {"", "malformed"},
  };
  const std::string old = "old bytes";
  // Every bad input must exit 1, name the offending part on standard error, print nothing, and
  // leave the existing output file's bytes as they were.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::string out = File("out.xxk", old);
    ToolResult r = Run("write - " + out, c.json);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(out), old);
  }
}

TEST_F(ToolTest, PasswordIsReadFromStandardInputAndNeverPrinted) {
  // The header holds the password converted to CP936, with a trailing blank. The input must match
  // it once a final "\n" or "\r\n" is dropped, so the text without its blank, or an empty line,
  // exits 2. The password never appears on standard output.
  std::string file = File("pw.xxk", Compress(StreamBuilder().Head(Utf8ToCp936("秘密 ")).bytes() + WorkedExampleBody()));
  struct Case {
    const char* input;
    int exitCode;
  };
  const Case cases[] = {{"秘密 \n", 0}, {"秘密 \r\n", 0}, {"秘密 ", 0}, {"秘密\n", 2}, {"\n", 2}, {"", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ToolResult r = Run("dump " + file, c.input);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.out.find("秘密"), std::string::npos);
    if (c.exitCode == 0) {
      EXPECT_NE(r.out.find(R"("password":true)"), std::string::npos);
    }
  }
  // A header of blanks asks nothing and carries no password.
  ToolResult r = Run("dump " + File("blank.xxk", StreamBuilder().Head("   ").bytes() + WorkedExampleBody()));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find(R"("password":false)"), std::string::npos);
}

TEST_F(ToolTest, LoadFailuresAndPartialReads) {
  // A missing file exits 1 with no output.
  ToolResult missing = Run("dump " + dir.Path("none.xxk"));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "");

  // An unregistered attribute class makes the whole load fail with exit 1, naming the class and
  // printing nothing.
  std::string unregistered = StreamBuilder().Head().Token("BeginObject").AttObFields().Token("TLost").take();
  ToolResult att =
      Run("dump " + File("att.xxk", Compress(unregistered + StreamBuilder().Text("").Int32(1).Text("").bytes())));
  EXPECT_EQ(att.exitCode, 1);
  EXPECT_NE(att.err.find("TLost"), std::string::npos);
  EXPECT_EQ(att.out, "");

  // Elements cut short: exit 0 with the attribute object and what was read.
  std::string body = WorkedExampleBody();
  // Dropping the last 30 bytes of a raw file still exits 0. The attribute object is printed, with
  // an empty element list.
  ToolResult part = Run("dump " + File("part.xxk", StreamBuilder().Head().bytes() + body.substr(0, body.size() - 30)));
  EXPECT_EQ(part.exitCode, 0) << part.err;
  EXPECT_EQ(
      part.out,
      R"({"header":{"password":false,"text":"","progress":10000},"list":{"att":{"class":"TAttOb","fields":{"Mc":"","ID":3,"PassWord":""}},"elements":[]}})"
      "\n");

  // No file, or an unknown command, exits 1. --help exits 0 and prints the usage, which includes
  // "dump FILE".
  ToolResult usage = Run("dump");
  EXPECT_EQ(usage.exitCode, 1);
  EXPECT_EQ(Run("frobnicate x").exitCode, 1);
  ToolResult help = Run("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("dump FILE"), std::string::npos);
}

// A damaged file fails as damaged (exit 1) without reading a password; a file whose
// header holds one still asks (exit 2 without it).
TEST_F(ToolTest, ADamagedFileIsDamagedAndAsksNoPassword) {
  // cut loses the last two bytes of the compressed file. garbage is 300 equal bytes under the
  // catalogue's file name. locked carries the password "k". Each one is given the wrong password
  // "wrong" through dump, stat and copy.
  const std::string whole = Compress(StreamBuilder().Head().bytes() + WorkedExampleBody());
  const std::string cut = File("cut.xxk", whole.substr(0, whole.size() - 2));
  const std::string garbage = File("XxkList.mrv", std::string(300, '\x5A'));
  const std::string locked = File("locked.xxk", Compress(StreamBuilder().Head("k").bytes() + WorkedExampleBody()));
  struct Case {
    std::string file;
    int exitCode;
  } cases[] = {{cut, 1}, {garbage, 1}, {locked, 2}};
  for (const Case& c : cases) {
    for (const std::string command : {"dump ", "stat ", "copy "}) {
      SCOPED_TRACE(command + c.file);
      const std::string args = command + c.file + (command == "copy " ? " " + dir.Path("out.xxk") : "");
      const ToolResult r = Run(args, "wrong\n");
      ExpectRefused(r, c.exitCode);
      // Exactly one of the two messages may appear: the damage message with exit 1, or the
      // password message with exit 2.
      EXPECT_EQ(r.err.find("文件已经被损坏！") != std::string::npos, c.exitCode == 1) << r.err;
      EXPECT_EQ(r.err.find("密码错误") != std::string::npos, c.exitCode == 2) << r.err;
    }
  }
  // No copy created an output file, whatever it was refused for.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.xxk")));
  // The library's own commands on a library cut short, and on garbage.
  File("信息库文件/甲.xxk", whole.substr(0, whole.size() - 2));
  // check, repair and search are run on a library file under the data folder's name. Each refuses
  // a truncated or garbage file with exit 1 and the damage message.
  ExpectRefused(Run("search " + dir.Path("信息库文件/甲.xxk") + " A", "wrong\n"), 1);
  File("信息库文件/乙.xxk", std::string(300, '\x5A'));
  for (const char* command : {"check ", "repair ", "search "}) {
    SCOPED_TRACE(command);
    const std::string query = std::string(command) == "search " ? " A" : "";
    const ToolResult r = Run(command + dir.Path("信息库文件/乙.xxk") + query, "wrong\n");
    ExpectRefused(r, 1);
    EXPECT_NE(r.err.find("文件已经被损坏！"), std::string::npos) << r.err;
  }
}

TEST_F(ToolTest, HostileFilesFailCleanlyWithinBoundsOfMemoryAndTime) {
  // Files of about a megabyte whose streams of 224 MiB once made a load take
  // gigabytes and tens of seconds: each is refused with the store's own message (not
  // an allocation failing) by a tool held to 256 MB of address space and 10 s of
  // processor time, in which a library loads.
  const Limits limits{rlim_t(256) << 20, 10};
  ToolResult control =
      Run("dump " + File("lib.xxk", Compress(StreamBuilder().Head().bytes() + WorkedExampleBody())), "", limits);
  EXPECT_EQ(control.exitCode, 0) << control.err;

  // Each file is under 3 MiB. The tool must not die from a signal. It must exit 1 with that kind
  // of file's own refusal text on standard error and print nothing.
  for (const HostileFile& f : HostileFiles(size_t(224) << 20)) {
    SCOPED_TRACE(f.kind);
    EXPECT_LT(f.bytes.size(), size_t(3) << 20);
    ToolResult r = Run("dump " + File("hostile.xxk", f.bytes), "", limits);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(f.refusal), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(ToolTest, StatCountsTheTree) {
  // Top level: folder (folder (doc, xls), doc), doc; the counter 9.
  std::string json =
      R"({"list":{"att":{"class":"TAttOb","fields":{"ID":9}},"elements":[)"
      R"({"class":"TCodeOb","fields":{"NodeStyle":"DtFolder","ChildList":{"elements":[)"
      R"({"class":"TCodeOb","fields":{"NodeStyle":"DtFolder","ChildList":{"elements":[)"
      R"({"class":"TCodeOb","fields":{"NodeStyle":"DtDoc"}},{"class":"TCodeOb","fields":{"NodeStyle":"DtXls"}}]}}},)"
      R"({"class":"TCodeOb","fields":{"NodeStyle":"DtDoc"}}]}}},)"
      R"({"class":"TCodeOb","fields":{"NodeStyle":"DtDoc"}}]}})";
  ASSERT_EQ(Run("write - " + dir.Path("lib.xxk"), json).exitCode, 0);
  ToolResult r = Run("stat " + dir.Path("lib.xxk"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Six nodes: two folders and four documents, where the xls node counts as a document. depth 3 is
  // the number of lists down to the deepest documents, and counter is the attribute ID 9. A
  // missing list gives zeros and a counter of null.
  EXPECT_EQ(r.out, R"({"nodes":6,"folders":2,"documents":4,"depth":3,"counter":9})"
                   "\n");

  ToolResult empty = Run("stat " + File("empty.xxk", StreamBuilder().Head().MissingList().bytes()));
  EXPECT_EQ(empty.out, R"({"nodes":0,"folders":0,"documents":0,"depth":0,"counter":null})"
                       "\n");
}

TEST_F(ToolTest, CopyMakesACleanCompressedFile) {
  // An uncompressed file with a header without count becomes a compressed one
  // with the header count every saved file carries.
  std::string in = File("old.xxk", StreamBuilder().Head("", "", -1).bytes() + WorkedExampleBody());
  // A copy of the header with no count comes out compressed, with the default header. Inflating it
  // must give exactly the header plus the worked example.
  ToolResult r = Run("copy " + in + " " + dir.Path("new.xxk"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Inflate(ReadFile(dir.Path("new.xxk"))), StreamBuilder().Head().bytes() + WorkedExampleBody());

  std::string pw = File("pw.xxk", Compress(StreamBuilder().Head("k").bytes() + WorkedExampleBody()));
  // Copying a file that needs "k" with the wrong input exits 2 and creates nothing. The right
  // input copies it, and the copy still asks for the password when dumped.
  EXPECT_EQ(Run("copy " + pw + " " + dir.Path("pw2.xxk"), "x\n").exitCode, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("pw2.xxk")));
  ASSERT_EQ(Run("copy " + pw + " " + dir.Path("pw2.xxk"), "k\n").exitCode, 0);
  EXPECT_EQ(Run("dump " + dir.Path("pw2.xxk"), "k\n").exitCode, 0);

  // A target inside a folder that does not exist fails with exit 1.
  EXPECT_EQ(Run("copy " + in + " " + dir.Path("no/such/folder.xxk")).exitCode, 1);
}

// A running Varnel holds its application folder: write, copy and repair leave the
// libraries below it alone, naming the holder, unless forced.
TEST_F(ToolTest, WriteCopyAndRepairLeaveAFolderHeldByAVarnelAlone) {
  const std::string library =
      File("app/信息库文件/甲.xxk", Compress(StreamBuilder().Head().bytes() + WorkedExampleBody()));
  const std::string json = File("in.json", kWorkedExampleJson);
  ASSERT_EQ(TakeFolderLock(dir.Path("app")).outcome, LockOutcome::Taken);  // this test stands for the Varnel
  // The expected holder text is this host plus this process's id, because the lock was taken in
  // the test process itself.
  const std::string holder = "Varnel on " + ThisHost() + " (process " + std::to_string(::getpid()) + ")";
  for (const std::string& command : {"write " + json, "copy " + library, std::string("repair")}) {
    SCOPED_TRACE(command);
    const FileStamp before = StampOf(library);
    ToolResult refused = Run(command + " " + library);
    EXPECT_EQ(refused.exitCode, 4);
    EXPECT_NE(refused.err.find(holder), std::string::npos) << refused.err;
    // An unchanged FileStamp shows that the refused command did not touch the library.
    EXPECT_EQ(StampOf(library), before);
    // Forced, each runs (repair finds the document file missing).
    ToolResult forced = Run(command + " --force " + library);
    // --force must get past the lock: the exit is anything but 4, and the holder is no longer
    // named.
    EXPECT_NE(forced.exitCode, 4);
    EXPECT_EQ(forced.err.find(holder), std::string::npos) << forced.err;
  }
  ReleaseFolderLock(dir.Path("app"));
  // Once released, even copying a library onto itself succeeds.
  EXPECT_EQ(Run("copy " + library + " " + library).exitCode, 0) << "a folder nobody holds";
}

// A running Varnel in a process of its own: a child that holds the folder's lock
// until the object goes.
class LockHolderProcess {
 public:
  // told carries one byte from the child saying whether it took the lock. stay is held open by the
  // parent, and the child blocks reading it, so the child keeps the lock until the parent closes
  // its end. If a pipe cannot be made, nothing is forked and Holds() stays false.
  explicit LockHolderProcess(const std::string& folder) {
    int told[2], stay[2];
    if (::pipe(told) != 0 || ::pipe(stay) != 0) return;
    pid_ = ::fork();
    // The child closes its copy of stay's write end. Then the parent's close is the last one, and
    // the child's read sees end of file.
    if (pid_ == 0) {
      ::close(stay[1]);
      const char taken = TakeFolderLock(folder).outcome == LockOutcome::Taken ? 'y' : 'n';
      char end = 0;
      // The child reports, then waits on stay. _exit ends the forked copy without running the test
      // runner's exit handlers or static destructors.
      if (::write(told[1], &taken, 1) == 1) (void)::read(stay[0], &end, 1);
      ::_exit(0);
    }
    ::close(told[1]);
    ::close(stay[0]);
    char taken = 0;
    // holds_ is true only when the child sent 'y'. A child that died without writing leaves it
    // false.
    holds_ = ::read(told[0], &taken, 1) == 1 && taken == 'y';
    ::close(told[0]);
    stay_ = stay[1];
  }
  // Closing stay_ ends the child's blocking read so the child exits, and waitpid reaps it.
  ~LockHolderProcess() {
    ::close(stay_);
    ::waitpid(pid_, nullptr, 0);
  }
  // A copy would close stay_ and wait on the same child twice.
  LockHolderProcess(const LockHolderProcess&) = delete;
  LockHolderProcess& operator=(const LockHolderProcess&) = delete;

  bool Holds() const { return holds_; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int stay_ = -1;
  bool holds_ = false;
};

// Another spelling of a held folder's path is the same folder: ".", "..", a link to the
// data folder, a data folder that is a link to another disk.
TEST_F(ToolTest, AHeldFolderIsKnownHoweverThePathReachesIt) {
  const std::string body = Compress(StreamBuilder().Head().bytes() + WorkedExampleBody());
  const std::string library = File("app/信息库文件/甲.xxk", body);
  std::filesystem::create_directories(dir.Path("app/信息库文件/甲"));
  std::filesystem::create_directory_symlink(dir.Path("app/信息库文件"), dir.Path("shortcut"));
  // The application folder "linked" keeps its data on another disk.
  const std::string elsewhere = File("elsewhere/乙.xxk", body);
  std::filesystem::create_directories(dir.Path("linked"));
  std::filesystem::create_directory_symlink(dir.Path("elsewhere"), dir.Path("linked/信息库文件"));
  const std::string json = File("in.json", kWorkedExampleJson);
  // Two child processes hold app and linked. linked's data folder is a symlink to elsewhere, so
  // that library's real path is outside any held folder.
  const LockHolderProcess varnel(dir.Path("app")), linkedVarnel(dir.Path("linked"));
  ASSERT_TRUE(varnel.Holds());
  ASSERT_TRUE(linkedVarnel.Holds());
  struct Alias {
    const char* what;
    std::string path;  // the library's other name
    std::string real;  // the file it names
  } aliases[] = {
      {"through \".\"", dir.Path("app/信息库文件/./甲.xxk"), library},
      {"through a folder and \"..\"", dir.Path("app/信息库文件/甲/../甲.xxk"), library},
      {"through a link to the data folder", dir.Path("shortcut/甲.xxk"), library},
      {"through a data folder that is a link", dir.Path("linked/信息库文件/乙.xxk"), elsewhere},
      {"a new file through \".\"", dir.Path("app/信息库文件/./新.xxk"), dir.Path("app/信息库文件/新.xxk")},
  };
  // Every spelling must be refused with exit 4 by write, copy and repair. Existing files keep
  // their stamp, and a new file named through "." is not created.
  for (const Alias& alias : aliases) {
    for (const std::string& command : {"write " + json, "copy " + library, std::string("repair")}) {
      SCOPED_TRACE(std::string(alias.what) + ": " + command);
      const bool existed = std::filesystem::exists(alias.real);
      const FileStamp before = StampOf(alias.real);
      ToolResult refused = Run(command + " " + alias.path);
      EXPECT_EQ(refused.exitCode, 4) << refused.err;
      if (existed) {
        EXPECT_EQ(StampOf(alias.real), before);
      }
      EXPECT_EQ(std::filesystem::exists(alias.real), existed);
    }
  }
  // The message names the child's pid, because a child process holds app's lock, not this test
  // process.
  const std::string holder = "(process " + std::to_string(varnel.Pid()) + ")";
  EXPECT_NE(Run("write " + json + " " + aliases[0].path).err.find(holder), std::string::npos);
}

// ---- check and repair ----

const char* const kSoundReport =
    R"({"records":3,"missing":[],"orphans":[],"duplicate_ids":[],"shared_files":[],"counter_behind":false,"counter_out_of_range":false,)"
    R"("bad_names":[],"damaged":null,"versions_damaged":[]})"
    "\n";

TEST_F(ToolCheckTest, CheckPrintsWhatItFindsAndExitsByIt) {
  // ToolCheckTest supplies a sound library with three records, for which check exits 0 with the
  // empty report.
  ToolResult sound = Run("check " + Library());
  EXPECT_EQ(sound.exitCode, 0) << sound.err;
  EXPECT_EQ(sound.out, kSoundReport);

  std::filesystem::remove(dir.Path("甲/说明_2.xls"));
  File("甲/外来.txt", "outside");
  File("甲/旧_7.doc", "old");
  File("甲/副本_2.xls", "copy");
  // Rewrites the library with duplicate ids, a shared file, a counter of 2 and a name with a
  // slash. The files above add a missing document, an unlisted file and a file for a second record
  // with id 2.
  ASSERT_EQ(Run("write - " + Library(),
                R"({"list":{"att":{"class":"TAttOb","fields":{"ID":2}},"elements":[)"
                R"({"class":"TCodeOb","fields":{"Mc":"财务","NodeStyle":"DtFolder","ChildList":{"elements":[)"
                R"({"class":"TCodeOb","fields":{"Mc":"合同","ID":1,"NodeStyle":"DtDoc"}},)"
                R"({"class":"TCodeOb","fields":{"Mc":"合同","ID":1,"NodeStyle":"DtDoc"}}]}}},)"
                R"({"class":"TCodeOb","fields":{"Mc":"说明","ID":2,"NodeStyle":"DtXls"}},)"
                R"({"class":"TCodeOb","fields":{"Mc":"副本","ID":2,"NodeStyle":"DtXls"}},)"
                R"({"class":"TCodeOb","fields":{"Mc":"a/b","ID":9,"NodeStyle":"DtDoc"}}]}})")
                .exitCode,
            0);
  ToolResult problems = Run("check " + Library());
  EXPECT_EQ(problems.exitCode, 3) << problems.err;
  // The report must list 说明_2.xls as missing. Orphans are 外来.txt and 旧_7.doc, the latter read as
  // id 7 and name 旧. Id 2 is duplicated. The two 合同 records share 合同_1.doc. a/b is a bad name.
  // counter_behind is true with the counter at 2 and ids up to 9. Any finding gives exit 3.
  EXPECT_EQ(
      problems.out,
      R"({"records":6,"missing":[{"id":2,"name":"说明","folder":"","file":"说明_2.xls"}],)"
      R"("orphans":[{"file":"外来.txt"},{"id":7,"name":"旧","file":"旧_7.doc"}],)"
      R"("duplicate_ids":[{"id":2,"name":"说明","folder":"","file":"说明_2.xls"},)"
      R"({"id":2,"name":"副本","folder":"","file":"副本_2.xls"}],)"
      R"("shared_files":[{"id":1,"name":"合同","folder":"财务","file":"合同_1.doc"},)"
      R"({"id":1,"name":"合同","folder":"财务","file":"合同_1.doc"}],)"
      R"("counter_behind":true,"counter_out_of_range":false,"bad_names":[{"id":9,"name":"a/b","folder":""}],"damaged":null,"versions_damaged":[]})"
      "\n");
  EXPECT_EQ(problems.err, "");
}

TEST_F(ToolCheckTest, RepairPrintsTheReportOfTheResultAndKeepsTheFileAsItWas) {
  std::filesystem::remove(dir.Path("甲/说明_2.xls"));
  File("甲/旧_7.doc", "old");
  File("甲/外来.txt", "outside");
  const std::string before = ReadFile(Library());
  const char* const after =
      R"({"records":6,"missing":[{"id":2,"name":"说明","folder":"","file":"说明_2.xls"}],)"
      R"("orphans":[],"duplicate_ids":[],"shared_files":[],"counter_behind":false,"counter_out_of_range":false,)"
      R"("bad_names":[],"damaged":null,"versions_damaged":[]})"
      "\n";
  // Repair exits 3 while a document stays missing, and prints the report of the repaired library.
  // Kept() holds exactly one copy: it is named on standard error and equals the file from before
  // the repair.
  ToolResult repair = Run("repair " + Library());
  EXPECT_EQ(repair.exitCode, 3) << repair.err;
  EXPECT_EQ(repair.out, after);
  ASSERT_EQ(Kept().size(), 1u);
  EXPECT_NE(repair.err.find(Kept()[0]), std::string::npos);
  EXPECT_EQ(ReadFile(dir.Path(Kept()[0])), before);
  ToolResult dump = Run("dump " + Library());
  EXPECT_NE(dump.out.find(R"("Mc":"找回的文档")"), std::string::npos);
  // Every file is found again with its extension; the counter above both ids.
  EXPECT_NE(dump.out.find(R"("Mc":"外来","ID":8,"NodeID":0,"NodeStyle":"DtDoc","ChildList":null,"Text":".txt")"),
            std::string::npos)
      << dump.out;
  EXPECT_NE(dump.out.find(R"("Mc":"","ID":9,)"), std::string::npos);

  // Nothing is left that a repair can mend.
  const std::string repaired = ReadFile(Library());
  // A second repair changes nothing: the same report, no standard error, identical file bytes and
  // no further kept copy.
  ToolResult again = Run("repair " + Library());
  EXPECT_EQ(again.exitCode, 3);
  EXPECT_EQ(again.out, after);
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(ReadFile(Library()), repaired);
  EXPECT_EQ(Kept().size(), 1u);
}

TEST_F(ToolCheckTest, AFileNameThatIsNotUtf8IsShownReplacedAndAdoptedAsText) {
  // An invalid UTF-8 byte in a file name is shown as U+FFFD. Repair renames the file to that
  // spelling with the new record's id 3 appended, after which check is clean.
  File("甲/扫描\xFF.pdf", "scan");
  ToolResult check = Run("check " + Library());
  EXPECT_EQ(check.exitCode, 3);
  EXPECT_NE(check.out.find("\"orphans\":[{\"file\":\"扫描\uFFFD.pdf\"}]"), std::string::npos) << check.out;
  ToolResult repair = Run("repair " + Library());
  EXPECT_EQ(repair.exitCode, 0) << repair.err;
  EXPECT_NE(repair.out.find(R"({"records":5,"missing":[],"orphans":[],)"), std::string::npos) << repair.out;
  EXPECT_EQ(ReadFile(dir.Path("甲/扫描\uFFFD_3.pdf")), "scan");
  EXPECT_EQ(Run("check " + Library()).exitCode, 0);
}

TEST_F(ToolCheckTest, ALibraryCutShortIsReadInPartAndRepairedWhole) {
  const std::string whole = ReadFile(Library());
  const size_t stream = Inflate(whole).size();
  File("甲.xxk", whole.substr(0, whole.size() - 2));  // the checksum lost
  ToolResult check = Run("check " + Library());
  EXPECT_EQ(check.exitCode, 3);
  // Losing the last two compressed bytes still reads all 3 records. at_byte equals the length of
  // the whole inflated stream.
  EXPECT_NE(check.out.find(R"("damaged":{"records_read":3,"at_byte":)" + std::to_string(stream) + "}"),
            std::string::npos)
      << check.out;

  // Cut inside the records: the documents after the cut are found again.
  File("甲.xxk", whole.substr(0, whole.size() * 2 / 3));
  check = Run("check " + Library());
  EXPECT_EQ(check.exitCode, 3);
  EXPECT_NE(check.out.find(R"("damaged":{"records_read":)"), std::string::npos) << check.out;
  // Cut at two thirds, the read stops inside the records. Repair still exits 0 with damaged null,
  // and a later check is clean.
  ToolResult repair = Run("repair " + Library());
  EXPECT_EQ(repair.exitCode, 0) << repair.err;
  EXPECT_NE(repair.out.find(R"("damaged":null)"), std::string::npos) << repair.out;
  EXPECT_EQ(Run("check " + Library()).exitCode, 0);
}

// A library file that is a link to another folder: write and repair go through it.
TEST_F(ToolCheckTest, WriteAndRepairGoThroughALibraryFileThatIsALink) {
  const std::string real = dir.Path("elsewhere/甲.xxk");
  std::filesystem::create_directories(dir.Path("elsewhere"));
  // The library is moved elsewhere and replaced by a symlink. repair and write must change the
  // target and leave the link in place.
  std::filesystem::rename(Library(), real);
  std::filesystem::create_symlink(real, Library());
  File("甲/外来.txt", "outside");
  ToolResult repair = Run("repair " + Library());
  EXPECT_EQ(repair.exitCode, 0) << repair.err;
  EXPECT_TRUE(std::filesystem::is_symlink(Library()));
  EXPECT_NE(Run("dump " + real).out.find(R"("Mc":"外来")"), std::string::npos) << "the orphan adopted in the real file";

  ToolResult write = Run("write - " + Library(), kWorkedExampleJson);
  EXPECT_EQ(write.exitCode, 0) << write.err;
  EXPECT_TRUE(std::filesystem::is_symlink(Library()));
  EXPECT_EQ(Run("dump " + real).out, kWorkedExampleJson);
}

TEST_F(ToolCheckTest, ExitCodesForWhatCannotBeChecked) {
  struct Case {
    const char* what;
    std::string args;
    std::string input;
    int exitCode;
  };
  File("not-a-library.xxk", "not a library at all");
  File("甲.txt", "");
  // Each case must be refused with exit 1: a missing file, a name without the library extension,
  // content that is not a store, no file argument, and repair of a missing file.
  const Case cases[] = {
      {"no such file", "check " + dir.Path("无.xxk"), "", 1},
      {"not a library's file name", "check " + dir.Path("甲.txt"), "", 1},
      {"not a store file", "check " + dir.Path("not-a-library.xxk"), "", 1},
      {"no file named", "check", "", 1},
      {"repair of no such file", "repair " + dir.Path("无.xxk"), "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(Run(c.args, c.input), c.exitCode);
  }
}

// Every file below the test's folder with its stamp, but the tool's own input and output.
std::map<std::string, FileStamp> Snapshot(const TempDir& dir) {
  // Run's standard-stream files are left out, so two snapshots are equal only when a command
  // touched nothing else.
  const std::set<std::string> runs = {dir.Path("stdin"), dir.Path("stdout"), dir.Path("stderr")};
  std::map<std::string, FileStamp> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.dir()))
    if (!runs.count(entry.path().string())) files[entry.path().string()] = StampOf(entry.path().string());
  return files;
}

// A library's file name whose name no library may have is refused before anything is
// read or written: "..xxk" would take the data folder itself for its document folder.
TEST_F(ToolCheckTest, ALibraryNameNoLibraryMayHaveIsRefused) {
  // Libraries under the names, so that only the name stands in the way.
  const std::string library = ReadFile(Library());
  for (const char* name : {".xxk", "..xxk", "...xxk"}) File(name, library);
  File("XxkList.mrv", "the catalogue");
  const std::string json = File("in.json", kWorkedExampleJson);
  // With ".xxk" appended the name is (kMaxFileNameBytes - 3) + 4 bytes, one byte over the limit.
  const std::string tooLong = std::string(kMaxFileNameBytes - 3, 'x');
  const std::string names[] = {"", ".", "..", tooLong};
  const std::string commands[] = {"check", "repair", "search", "write " + json, "copy " + Library()};
  const std::string query[] = {"", "", " 合同", "", ""};
  for (const std::string& name : names) {
    for (size_t i = 0; i < std::size(commands); ++i) {
      SCOPED_TRACE(commands[i] + " \"" + name.substr(0, 8) + "\"");
      const std::map<std::string, FileStamp> before = Snapshot(dir);
      // Single quotes keep the path a single argument, even for the empty name and the names made
      // of dots.
      const ToolResult r = Run(commands[i] + " '" + dir.Path(name + ".xxk") + "'" + query[i]);
      ExpectRefused(r, 1);
      EXPECT_NE(r.err.find("cannot be a library's name"), std::string::npos) << r.err;
      // An equal snapshot shows the refusal wrote nothing, and created and removed nothing.
      EXPECT_EQ(Snapshot(dir), before);
    }
  }
  // A path that ends in "/" names no library file.
  for (const char* command : {"check", "repair", "search"}) {
    SCOPED_TRACE(command);
    // Library() + "/" ends in a slash, and check, repair and search each refuse it with exit 1.
    ExpectRefused(Run(std::string(command) + " " + Library() + "/ 合同"), 1);
  }
}

class ToolCheckPasswordTest : public ToolCheckTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp, which builds the library using it.
    password = R"("钥匙")";
    ToolCheckTest::SetUp();
  }
};

TEST_F(ToolCheckPasswordTest, APasswordIsReadFromStandardInput) {
  for (const char* command : {"check ", "repair "}) {
    SCOPED_TRACE(command);
    // No input, or the wrong password, exits 2. The right one gives the sound report. Nothing is
    // kept, because nothing needed repair.
    EXPECT_EQ(Run(command + Library(), "").exitCode, 2);
    EXPECT_EQ(Run(command + Library(), "锁\n").exitCode, 2);
    ToolResult r = Run(command + Library(), "钥匙\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kSoundReport);
  }
  EXPECT_TRUE(Kept().empty());
}

// The library in its usual place, 信息库文件/甲.xxk, its documents real Word and Excel files.
class ToolSearchTest : public ToolCheckTest {
 protected:
  void SetUp() override {
    dataFolder = "信息库文件/";
    ToolCheckTest::SetUp();
    // Copies the fixture documents over the library's document files, so content search has real
    // text to match.
    std::filesystem::copy_file(PELLICO_FIXTURES_DIR "/contract.doc", dir.Path(dataFolder + "甲/合同_1.doc"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(PELLICO_FIXTURES_DIR "/budget.xls", dir.Path(dataFolder + "甲/说明_2.xls"),
                               std::filesystem::copy_options::overwrite_existing);
  }
};

TEST_F(ToolSearchTest, EachHitIsOneJsonLineBestFirst) {
  // A name hit has snippet null. A content hit carries a snippet, ending in … when cut short. For
  // 财务 the folder's name hit comes before the xls content hit. A quoted phrase with -invoice must
  // still find the contract.
  const std::string folder =
      R"({"id":0,"name":"财务","kind":"DtFolder","path":[],"file":null,"match":"name","snippet":null})";
  const std::string contract =
      R"({"id":1,"name":"合同","kind":"DtDoc","path":["财务"],"file":"合同_1.doc","match":"name","snippet":null})";
  struct Case {
    const char* query;
    std::string out;
  } cases[] = {
      {"合同", contract + "\n"},
      {"财务", folder + "\n" +
                   R"({"id":2,"name":"说明","kind":"DtXls","path":[],"file":"说明_2.xls","match":"content",)"
                   R"("snippet":"\"项目\",\"金额\" \"财务预算\",\"1200\" \"Invoice total\",\"34…"})"
                   "\n"},
      {"Quarterly", R"({"id":1,"name":"合同","kind":"DtDoc","path":["财务"],"file":"合同_1.doc","match":"content",)"
                    R"("snippet":"甲方合同 本合同约定付款方式与交货日期。 The quarterly budget review is attached."})"
                    "\n"},
      {"'\"合同约定付款\" -invoice'",
       R"({"id":1,"name":"合同","kind":"DtDoc","path":["财务"],"file":"合同_1.doc","match":"content",)"
       R"("snippet":"甲方合同 本合同约定付款方式与交货日期。 The quarterly budget…"})"
       "\n"},
      {"没有的词", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    ToolResult r = Run(std::string("search ") + Library() + " " + c.query);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // The index is a cache beside the data folder, never inside the document folder.
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("搜索索引/甲")));
  // Searching must leave the document folder holding only its two documents.
  std::set<std::string> documents;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path(dataFolder + "甲")))
    documents.insert(entry.path().filename().string());
  EXPECT_EQ(documents, (std::set<std::string>{"合同_1.doc", "说明_2.xls"}));
}

TEST_F(ToolSearchTest, ADocumentFolderWithoutFilesStillFindsNames) {
  std::filesystem::remove(dir.Path(dataFolder + "甲/合同_1.doc"));
  std::filesystem::remove(dir.Path(dataFolder + "甲/说明_2.xls"));
  // Without document files, names are still found and a content-only word finds nothing, both with
  // exit 0.
  ToolResult r = Run("search " + Library() + " 合同");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            R"({"id":1,"name":"合同","kind":"DtDoc","path":["财务"],"file":"合同_1.doc","match":"name","snippet":null})"
            "\n");
  EXPECT_EQ(Run("search " + Library() + " Quarterly").out, "");
}

TEST_F(ToolSearchTest, AQueryWithoutWordsForTheTextIsSearchedByNameAndTold) {
  // A query of a fullwidth comma alone has no word to search the text for. It is searched by name
  // only, with a notice on standard error and exit 0.
  ToolResult r = Run("search " + Library() + " ，");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "varnel-tool: the query holds no word to search the text for: names only\n");
}

TEST_F(ToolSearchTest, ExitCodes) {
  struct Case {
    const char* what;
    std::string args;
    int exitCode;
  } cases[] = {
      {"no such library", "search " + dir.Path("信息库文件/无.xxk") + " 合同", 1},
      {"no query", "search " + Library(), 1},
      {"only exclusions", "search " + Library() + " -合同", 1},
      {"nothing sought", "search " + Library() + " '\"\"'", 1},
      {"not a library", "search " + File("信息库文件/坏.xxk", "not a library") + " 合同", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(Run(c.args), c.exitCode);
  }
}

// Over a data folder: every library its catalogue lists, in its order, each line
// naming its library; a library with a password is skipped and named.
TEST_F(ToolSearchTest, ADataFolderSearchesEveryListedLibrary) {
  // Registered here because this test saves records with SaveFile inside the test process.
  RegisterRecordClasses();
  const std::string data = dir.Path(dataFolder);
  TCodeList locked;
  auto folder = std::make_unique<TCodeOb>();
  folder->Mc = "合同存档";
  locked.AddOb(std::move(folder));
  locked.HeadPassword = "钥匙";
  ASSERT_TRUE(SaveFile(locked, data + "乙.xxk", kDefaultProgressMax, false));
  TCodeList other;
  auto contracts = std::make_unique<TCodeOb>();
  contracts->Mc = "合同样本";
  other.AddOb(std::move(contracts));
  ASSERT_TRUE(SaveFile(other, data + "丁.xxk", kDefaultProgressMax, false));
  TGcList catalogue;
  // The catalogue lists 丁, 甲, 乙, 丙 in that order. 乙 has a password and 丙 has no file.
  for (const char* name : {"丁", "甲", "乙", "丙"}) {
    auto entry = std::make_unique<TGcOb>();
    entry->Mc = name;
    catalogue.AddOb(std::move(entry));
  }
  catalogue.AttOb = std::make_unique<TGcAttOb>();
  ASSERT_TRUE(SaveFile(catalogue, data + "XxkList.mrv", kDefaultProgressMax, false));

  ToolResult r = Run("search '" + data + "' 合同");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Hits follow catalogue order, each with its library name. 乙 is reported as skipped and 丙 as
  // unreadable on standard error, and the exit code stays 0.
  EXPECT_EQ(r.out,
            R"({"id":0,"name":"合同样本","kind":"DtFolder","path":[],"file":null,"match":"name","snippet":null,)"
            R"("library":"丁"})"
            "\n"
            R"({"id":1,"name":"合同","kind":"DtDoc","path":["财务"],"file":"合同_1.doc","match":"name","snippet":null,)"
            R"("library":"甲"})"
            "\n");
  EXPECT_NE(r.err.find("skipped 1 libraries with a password: 乙"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("丙.xxk: cannot be read"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("搜索索引/丁"))) << "each index brought up to date";
}

class ToolSearchPasswordTest : public ToolSearchTest {
 protected:
  void SetUp() override {
    password = R"("钥匙")";
    ToolSearchTest::SetUp();
  }
};

TEST_F(ToolSearchPasswordTest, APasswordIsReadFromStandardInput) {
  // No input, or the wrong password, exits 2. The right password finds the 合同 record.
  EXPECT_EQ(Run("search " + Library() + " 合同", "").exitCode, 2);
  EXPECT_EQ(Run("search " + Library() + " 合同", "锁\n").exitCode, 2);
  ToolResult r = Run("search " + Library() + " 合同", "钥匙\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(R"("name":"合同")"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// The catalogue as the ledger keeps it: 甲 listed with its file, 乙 listed without
// one, then a damaged catalogue listed from the library files and left as it was.
TEST_F(ToolTest, LibrariesListsTheCatalogueInOrderAndADamagedOneFromTheLibraryFiles) {
  RegisterRecordClasses();
  const std::string data = dir.Root() + "信息库文件/";
  ASSERT_TRUE(CreateFolder(data));
  TGcList catalogue;
  // Both entries have the same CreDate. Only 甲 gets a file, so exists is true for it and false for
  // 乙.
  for (const char* name : {"甲", "乙"}) {
    auto entry = std::make_unique<TGcOb>();
    entry->Mc = name;
    entry->CreDate = 45000.5;
    catalogue.AddOb(std::move(entry));
  }
  catalogue.AttOb = std::make_unique<TGcAttOb>();
  ASSERT_TRUE(SaveFile(catalogue, data + "XxkList.mrv", kDefaultProgressMax, false)) << LastSaveError();
  TCodeList empty;
  ASSERT_TRUE(SaveFile(empty, data + "甲.xxk", kDefaultProgressMax, false));
  ToolResult r = Run("libraries '" + data + "'");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "{\"name\":\"甲\",\"date\":\"2023-03-15T12:00:00\",\"file\":\"" + data +
                       "甲.xxk\",\"exists\":true}\n"
                       "{\"name\":\"乙\",\"date\":\"2023-03-15T12:00:00\",\"file\":\"" +
                       data + "乙.xxk\",\"exists\":false}\n");

  // With the catalogue unreadable, libraries are listed from the .xxk files. 甲 appears and 乙,
  // which has no file, does not. A notice goes to standard error, and the catalogue's bytes stay
  // unchanged.
  WriteFile(data + "XxkList.mrv", "garbage");
  r = Run("libraries '" + data + "'");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"name\":\"甲\""), std::string::npos);
  EXPECT_EQ(r.out.find("\"name\":\"乙\""), std::string::npos);
  EXPECT_NE(r.err.find("listed from the library files"), std::string::npos);
  EXPECT_EQ(ReadFile(data + "XxkList.mrv"), "garbage") << "only read";

  // A missing data folder, or no argument, exits 1.
  ExpectRefused(Run("libraries '" + dir.Root() + "nowhere'"), 1);
  ExpectRefused(Run("libraries"), 1);
}

}  // namespace
