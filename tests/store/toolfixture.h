// What the tests of varnel-tool share: the built program run on files in a
// temporary folder, its exit code and both outputs caught, and the library 甲 the
// tool writes beside its document folder.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testfiles.h"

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
inline int SystemWithin(const Limits& limits, const std::string& command) {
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
  // A refusal: its exit code, nothing on standard output, the reason on standard error.
  static void ExpectRefused(const ToolResult& r, int exitCode) {
    EXPECT_EQ(r.exitCode, exitCode) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
  }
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

// The library 甲 written by the tool beside its document folder: 财务 (合同 1 .doc),
// 说明 2 .xls, the counter 3, both documents' files there.
class ToolCheckTest : public ToolTest {
 protected:
  void SetUp() override {
    const std::string json =
        R"({"header":{"password":)" + password +
        R"(},"list":{"att":{"class":"TAttOb","fields":{"ID":3}},"elements":[)"
        R"({"class":"TCodeOb","fields":{"Mc":"财务","NodeStyle":"DtFolder","ChildList":{"elements":[)"
        R"({"class":"TCodeOb","fields":{"Mc":"合同","ID":1,"NodeStyle":"DtDoc"}}]}}},)"
        R"({"class":"TCodeOb","fields":{"Mc":"说明","ID":2,"NodeStyle":"DtXls"}}]}})";
    std::filesystem::create_directories(dir.Path(dataFolder));
    ASSERT_EQ(Run("write - " + Library(), json).exitCode, 0);
    File(dataFolder + "甲/合同_1.doc", "contract");
    File(dataFolder + "甲/说明_2.xls", "notes");
  }
  std::string Library() const { return dir.Path(dataFolder + "甲.xxk"); }
  std::vector<std::string> Kept() const {
    std::vector<std::string> kept;
    for (const std::string& name : dir.Entries())
      if (name.rfind("甲.xxk.before-repair-", 0) == 0) kept.push_back(name);
    return kept;
  }
  std::string password = "false";
  std::string dataFolder;  // below dir, ending in "/"
};
