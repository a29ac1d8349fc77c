// varnel-tool versions and restore-version from the outside: the history brought up
// to date and printed a version a line, a version put back or written elsewhere, and
// what a running Varnel holding the folder changes.
#include <ctime>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cataloguecore/cataloguedates.h"
#include "platform/folderlock.h"
#include "platform/fsops.h"
#include "platform/sha256.h"
#include "toolfixture.h"

namespace {

using Json = nlohmann::ordered_json;

// Json::parse throws on a line that is not JSON, so any stray text on standard output fails the
// test. Empty output gives an empty vector, which the tests read as "no versions".
std::vector<Json> Lines(const std::string& out) {
  std::vector<Json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  return lines;
}

// The tool writes "time" in this same text form. The test compares readings taken before and after
// a run as strings, which relies on the text sorting in time order.
std::string LocalNow() { return CreDateText(CreDateOfTime(std::time(nullptr))); }

// The library 甲 below the application folder app/.
class ToolVersionsTest : public ToolCheckTest {
 protected:
  // dataFolder must be set before the base SetUp, which writes 甲.xxk and its two documents below
  // it.
  void SetUp() override {
    dataFolder = "app/信息库文件/";
    ToolCheckTest::SetUp();
  }
  std::string Doc(const std::string& name) const { return dir.Path(dataFolder + "甲/" + name); }
  // The id is appended only when non-empty, so the default lists every document. A non-zero exit
  // is recorded as a failure, but the lines are still parsed and returned.
  std::vector<Json> Versions(const std::string& id = "") {
    const ToolResult r = Run("versions " + Library() + (id.empty() ? "" : " " + id));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return Lines(r.out);
  }
  // Gives the "source" of each line in the tool's order, newest first.
  static std::vector<std::string> Sources(const std::vector<Json>& lines) {
    std::vector<std::string> sources;
    for (const Json& line : lines) sources.push_back(line["source"]);
    return sources;
  }
};

// The first run sweeps both fixture documents into version 1 each, stamped with the run's time.
// That gives two lines, id 1 before id 2.
TEST_F(ToolVersionsTest, VersionsBringsTheHistoryUpToDateAndPrintsItNewestFirst) {
  const std::string before = LocalNow();
  const ToolResult first = Run("versions " + Library());
  const std::string after = LocalNow();
  EXPECT_EQ(first.exitCode, 0) << first.err;
  // Checks the raw text as a prefix, so the key order of the first line is tested, not only its
  // values.
  EXPECT_EQ(first.out.rfind(R"({"id":1,"name":"合同","file":"合同_1.doc","version":1,"time":")", 0), 0u) << first.out;
  std::vector<Json> lines = Lines(first.out);
  ASSERT_EQ(lines.size(), 2u);
  for (Json& line : lines) {
    const std::string time = line["time"];
    EXPECT_TRUE(before <= time && time <= after) << time;
    // The time is checked against the bracket above and then dropped, so the rest of the line
    // compares exactly.
    line.erase("time");
  }
  EXPECT_EQ(lines[0], Json({{"id", 1},
                            {"name", "合同"},
                            {"file", "合同_1.doc"},
                            {"version", 1},
                            {"size", 8},
                            {"sha256", Sha256Hex("contract")},
                            {"source", "sweep"},
                            {"label", nullptr}}));
  EXPECT_EQ(lines[1]["id"], 2);
  EXPECT_EQ(lines[1]["name"], "说明");
  EXPECT_EQ(lines[1]["sha256"], Sha256Hex("notes"));

  EXPECT_EQ(Versions().size(), 2u);  // nothing changed since
  // "notes, longer" is 13 bytes, so the next sweep adds version 2 of id 2 with size 13.
  File(dataFolder + "甲/说明_2.xls", "notes, longer");
  lines = Versions("2");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["version"], 2);
  EXPECT_EQ(lines[0]["size"], 13);
  EXPECT_EQ(lines[1]["version"], 1);
  // Id 0 stands for the library file itself, which has no versions until a save replaces it.
  EXPECT_TRUE(Versions("0").empty());  // the library file was never saved over
}

// The repair takes in the stray file and saves 甲.xxk, so the file it replaced becomes version 1 of
// id 0 with source "save".
TEST_F(ToolVersionsTest, TheLibraryFileSavedOverIsAVersionOfItsOwnAndCanBeRestored) {
  ASSERT_EQ(Versions().size(), 2u);
  const std::string saved = ReadFile(Library());
  File(dataFolder + "甲/外来.txt", "outside");
  ASSERT_EQ(Run("repair " + Library()).exitCode, 0);
  const std::vector<Json> lines = Versions("0");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["name"], "甲.xxk");
  EXPECT_EQ(lines[0]["file"], "甲.xxk");
  EXPECT_EQ(lines[0]["source"], "save");
  EXPECT_EQ(lines[0]["sha256"], Sha256Hex(saved));

  // With --to, version 1 of id 0 is written to old.xxk, byte for byte the library as it was before
  // the repair.
  const ToolResult out = Run("restore-version " + Library() + " 0 1 --to " + dir.Path("old.xxk"));
  EXPECT_EQ(out.exitCode, 0) << out.err;
  EXPECT_EQ(ReadFile(dir.Path("old.xxk")), saved);

  // In place: the library as it was before the repair took in the stray file; the
  // repaired one is kept as a version, the stray file's content in the history.
  const std::string repairedFile = ReadFile(Library());
  const ToolResult inPlace = Run("restore-version " + Library() + " 0 1");
  EXPECT_EQ(inPlace.exitCode, 0) << inPlace.err;
  EXPECT_EQ(inPlace.out, "");  // every document got its content of that moment
  // After the in-place restore, no entry of 甲's document folder still carries the stray file's
  // name.
  for (const std::string& name : FolderEntries(Doc(""))) EXPECT_EQ(name.find("外来"), std::string::npos) << name;
  EXPECT_EQ(ReadFile(Doc("合同_1.doc")), "contract");
  const std::vector<Json> after = Versions("0");
  ASSERT_EQ(after.size(), 2u);
  // The newest version of id 0 is now the repaired library file that the restore replaced.
  EXPECT_EQ(after[0]["sha256"], Sha256Hex(repairedFile));
}

TEST_F(ToolVersionsTest, RestoreVersionPutsItBackKeepingThePresent) {
  ASSERT_EQ(Versions("1").size(), 1u);
  File(dataFolder + "甲/合同_1.doc", "changed");
  // Restoring version 1 of id 1 puts "contract" back, and the "changed" content it replaces is
  // kept as a restore-sourced version.
  const ToolResult r = Run("restore-version " + Library() + " 1 1");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(Doc("合同_1.doc")), "contract");
  // The content put back is a version again at the next sweep.
  const std::vector<Json> lines = Versions("1");
  // Newest first: a sweep of the restored "contract", the kept "changed" with source "restore",
  // then the original sweep.
  EXPECT_EQ(Sources(lines), (std::vector<std::string>{"sweep", "restore", "sweep"}));
  EXPECT_EQ(lines[1]["sha256"], Sha256Hex("changed"));

  // Version 2 is the kept "changed". With --to it goes to 副本.doc and leaves the document as
  // restored.
  const ToolResult elsewhere = Run("restore-version " + Library() + " 1 2 --to " + dir.Path("副本.doc"));
  EXPECT_EQ(elsewhere.exitCode, 0) << elsewhere.err;
  EXPECT_EQ(ReadFile(dir.Path("副本.doc")), "changed");
  EXPECT_EQ(ReadFile(Doc("合同_1.doc")), "contract");
}

TEST_F(ToolVersionsTest, UnknownIdsVersionsAndLibrariesExitOne) {
  ASSERT_EQ(Versions().size(), 2u);
  const std::string library = Library();
  // Unknown id, non-numeric id, missing library, no arguments, unknown version, unknown id on
  // restore, missing version number, missing library on restore.
  const std::string cases[] = {
      "versions " + library + " 99",         "versions " + library + " 合同",
      "versions " + dir.Path("无.xxk"),      "versions",
      "restore-version " + library + " 1 9", "restore-version " + library + " 99 1",
      "restore-version " + library + " 1",   "restore-version " + dir.Path("无.xxk") + " 1 1",
  };
  for (const std::string& args : cases) {
    SCOPED_TRACE(args);
    ExpectRefused(Run(args), 1);
  }
  // None of the refusals touched the document.
  EXPECT_EQ(ReadFile(Doc("合同_1.doc")), "contract");
}

TEST_F(ToolVersionsTest, AFolderHeldByVarnelIsShownAsRecordedAndRestoredOnlyByForce) {
  ASSERT_EQ(Versions("1").size(), 1u);
  ASSERT_EQ(TakeFolderLock(dir.Path("app")).outcome, LockOutcome::Taken);  // this test stands for the Varnel
  File(dataFolder + "甲/合同_1.doc", "while held");
  // While the lock is held, the tool does not sweep, so the new content is not recorded.
  EXPECT_EQ(Versions("1").size(), 1u);  // the Varnel captures, not the tool

  const ToolResult refused = Run("restore-version " + Library() + " 1 1");
  // Exit 4 means the folder is held; without --force the document keeps its current content.
  EXPECT_EQ(refused.exitCode, 4);
  EXPECT_EQ(ReadFile(Doc("合同_1.doc")), "while held");
  const ToolResult forced = Run("restore-version --force " + Library() + " 1 1");
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(ReadFile(Doc("合同_1.doc")), "contract");
  ReleaseFolderLock(dir.Path("app"));
}

class ToolVersionsPasswordTest : public ToolVersionsTest {
 protected:
  void SetUp() override {
    // The value is JSON text, so the quotes make the header's password a string instead of false.
    password = R"("钥匙")";
    ToolVersionsTest::SetUp();
  }
};

TEST_F(ToolVersionsPasswordTest, APasswordNotGivenExitsTwo) {
  for (const std::string& args : {"versions " + Library(), "restore-version " + Library() + " 1 1"}) {
    SCOPED_TRACE(args);
    // An empty standard input gives no password, and both commands exit 2.
    ExpectRefused(Run(args, ""), 2);
  }
  const ToolResult r = Run("versions " + Library(), "钥匙\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Lines(r.out).size(), 2u);
}

}  // namespace
