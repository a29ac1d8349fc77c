// varnel-tool from the outside: the built program run on files made from the
// stream's byte tables.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "hostilefiles.h"
#include "platform/text.h"
#include "storetestsupport.h"
#include "streambuilder.h"

namespace {

struct ToolResult {
  int exitCode = -1;
  int signal = 0;  // the signal that ended the tool, 0 when it exited
  std::string out;
  std::string err;
};

// What a run of the tool may take, as setrlimit sets it.
struct Limits {
  rlim_t addressSpaceBytes;  // none under AddressSanitizer, which reserves terabytes up front
  rlim_t processorSeconds;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// std::system in a child process held to the limits, which the shell hands on to the tool.
int SystemWithin(const Limits& limits, const std::string& command) {
  pid_t pid = fork();
  if (pid == 0) {
    const rlimit space{limits.addressSpaceBytes, limits.addressSpaceBytes};
    const rlimit cpu{limits.processorSeconds, limits.processorSeconds};
    if ((!kAddressSanitizer && setrlimit(RLIMIT_AS, &space) != 0) || setrlimit(RLIMIT_CPU, &cpu) != 0) _exit(127);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = -1;
  if (pid > 0) waitpid(pid, &status, 0);
  return status;
}

class ToolTest : public ::testing::Test {
 protected:
  // Runs the tool with `args` (already quoted where needed) and `input` on standard
  // input, held to the limits when there are any.
  ToolResult Run(const std::string& args, const std::string& input = "", std::optional<Limits> limits = {}) {
    WriteFile(dir.Path("stdin"), input);
    std::string command = std::string("exec '") + VARNEL_TOOL_PATH + "' " + args + " <'" + dir.Path("stdin") + "' >'" +
                          dir.Path("stdout") + "' 2>'" + dir.Path("stderr") + "'";
    int status = limits ? SystemWithin(*limits, command) : std::system(command.c_str());
    ToolResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.out = ReadFile(dir.Path("stdout"));
    r.err = ReadFile(dir.Path("stderr"));
    return r;
  }
  std::string File(const std::string& name, const std::string& bytes) {
    WriteFile(dir.Path(name), bytes);
    return dir.Path(name);
  }
  TempDir dir;
};

const char* const kWorkedExampleJson =
    R"({"header":{"password":false,"text":"","progress":10000},"list":{"att":{"class":"TAttOb","fields":{"Mc":"","ID":3,"PassWord":""}},)"
    R"("elements":[{"class":"TCodeOb","fields":{"Mc":"A","ID":1,"NodeID":0,"NodeStyle":"DtDoc","ChildList":null,"Text":"","IsExpand":"False"}}]}})"
    "\n";

TEST_F(ToolTest, DumpPrintsTheWorkedExampleInBothFileForms) {
  const std::string stream = StreamBuilder().Head().bytes() + WorkedExampleBody();
  for (const std::string& file : {Compress(stream), stream}) {
    ToolResult r = Run("dump " + File("lib.xxk", file));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kWorkedExampleJson);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(ToolTest, WriteProducesTheWorkedExampleByteForByte) {
  std::string json = File("lib.json", kWorkedExampleJson);
  ToolResult r = Run("write " + json + " " + dir.Path("out.xxk"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Inflate(ReadFile(dir.Path("out.xxk"))), StreamBuilder().Head().bytes() + WorkedExampleBody());
}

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
    EXPECT_EQ(d.out, json + "\n");
  }
}

TEST_F(ToolTest, WriteAcceptsAShortFormWithDefaults) {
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
  ToolResult missing = Run("dump " + dir.Path("none.xxk"));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "");

  std::string unregistered = StreamBuilder().Head().Token("BeginObject").AttObFields().Token("TLost").take();
  ToolResult att =
      Run("dump " + File("att.xxk", Compress(unregistered + StreamBuilder().Text("").Int32(1).Text("").bytes())));
  EXPECT_EQ(att.exitCode, 1);
  EXPECT_NE(att.err.find("TLost"), std::string::npos);
  EXPECT_EQ(att.out, "");

  // Elements cut short: exit 0 with the attribute object and what was read.
  std::string body = WorkedExampleBody();
  ToolResult part = Run("dump " + File("part.xxk", StreamBuilder().Head().bytes() + body.substr(0, body.size() - 30)));
  EXPECT_EQ(part.exitCode, 0) << part.err;
  EXPECT_EQ(
      part.out,
      R"({"header":{"password":false,"text":"","progress":10000},"list":{"att":{"class":"TAttOb","fields":{"Mc":"","ID":3,"PassWord":""}},"elements":[]}})"
      "\n");

  ToolResult usage = Run("dump");
  EXPECT_EQ(usage.exitCode, 1);
  EXPECT_EQ(Run("frobnicate x").exitCode, 1);
  ToolResult help = Run("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("dump FILE"), std::string::npos);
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
  ToolResult r = Run("copy " + in + " " + dir.Path("new.xxk"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Inflate(ReadFile(dir.Path("new.xxk"))), StreamBuilder().Head().bytes() + WorkedExampleBody());

  std::string pw = File("pw.xxk", Compress(StreamBuilder().Head("k").bytes() + WorkedExampleBody()));
  EXPECT_EQ(Run("copy " + pw + " " + dir.Path("pw2.xxk"), "x\n").exitCode, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("pw2.xxk")));
  ASSERT_EQ(Run("copy " + pw + " " + dir.Path("pw2.xxk"), "k\n").exitCode, 0);
  EXPECT_EQ(Run("dump " + dir.Path("pw2.xxk"), "k\n").exitCode, 0);

  EXPECT_EQ(Run("copy " + in + " " + dir.Path("no/such/folder.xxk")).exitCode, 1);
}

}  // namespace
