// The updater's work over a loopback server: the whole road from the update check
// to the files replaced with their run bits, the attacks (old releases replayed
// among them) in which nothing may be installed, the failures that put everything
// back, and the cancels that change nothing and say nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "cancellingrunner.h"
#include "loopbackserver.h"
#include "platform/inifile.h"
#include "platform/sha256.h"
#include "releasefixture.h"
#include "scriptedprompts.h"
#include "update/downfile.h"
#include "update/releaseinstall.h"
#include "update/updatecheck.h"
#include "update/updatelist.h"

namespace {

namespace fs = std::filesystem;

using List = std::vector<std::string>;

// Everything below the folder except the given names: what an update left behind.
std::vector<std::string> StrayEntries(const std::string& folder, const std::vector<std::string>& expected) {
  // Paths are relative to the folder, and folders are reported as well as files, so the expected
  // names must include each folder (such as "SysFile" beside "SysFile/Word.doc"). The order of the
  // result follows the directory walk, so callers only compare it with an empty vector.
  std::vector<std::string> stray;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string rel = fs::relative(e.path(), folder).string();
    if (std::find(expected.begin(), expected.end(), rel) == expected.end()) stray.push_back(rel);
  }
  return stray;
}

// Notes whether the staging folder is still there when the outcome is told.
class StagingWatch : public ScriptedPrompts {
 public:
  explicit StagingWatch(std::string folder) : folder_(std::move(folder)) {}
  // Looks only at the top level of the folder and matches any name containing "staging", such as
  // ".Update-staging-<pid>-abc123". It then hands the request to ScriptedPrompts so the scripted
  // expectation is still checked.
  MsgAnswer Message(const MessageBoxRequest& r) override {
    for (const auto& e : fs::directory_iterator(folder_))
      if (e.path().filename().string().find("staging") != std::string::npos) stagingSeen = true;
    return ScriptedPrompts::Message(r);
  }
  // Once set it stays true. It reflects the folder at the moment a message is shown, not at the
  // end of the install.
  bool stagingSeen = false;

 private:
  std::string folder_;
};

mode_t Mode(const std::string& path) {
  struct stat st {};
  // The return value of stat is ignored, so a missing path leaves the zero-initialised struct and
  // reads as mode 0. That value never matches an expected mode.
  stat(path.c_str(), &st);
  // Keeps only the nine permission bits and drops the file type, setuid, setgid and sticky bits.
  return st.st_mode & 0777;
}

// Every entry below the folder with its kind, permission bits and bytes: two equal
// snapshots mean the folder is byte for byte as it was.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string path = e.path().string();
    // The mode is written in decimal, so 0755 appears as "493". Only equality between snapshots
    // matters.
    const std::string mode = std::to_string(Mode(path));
    // Keys are relative paths, so comparing two maps catches entries that were added, removed,
    // changed in content or changed in permission bits.
    entries[fs::relative(e.path(), folder).string()] =
        e.is_directory() ? "folder " + mode : "file " + mode + " " + ReadFile(path);
  }
  return entries;
}

// Returns "" when Pirel.ini has no [Update] Installed key. The app path is joined without a
// separator, so it must already end with one.
std::string InstalledSetting(const std::string& app) {
  IniFile settings;
  settings.Load(app + "Pirel.ini");
  return settings.GetString("Update", "Installed", "");
}

class ReleaseInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT in SetUp ends the test, so no test body runs without the loopback server.
    ASSERT_TRUE(server.Running());
    f.PointAppAt(server.Base());
    f.PublishVersion("V4.3");
    // The old manager starts out executable (0755), so the tests can check that replacing it keeps
    // the run bit.
    WriteFile(f.app + "Varnel", "old manager");
    chmod((f.app + "Varnel").c_str(), 0755);
    WriteFile(f.app + "Update", "updater");
    WriteFile(f.app + "old.dll", "old library");
    // The file outside the application folder that every path-escape case must leave as
    // "precious".
    WriteFile(f.outside + "victim.txt", "precious");
  }

  // The update check as Varnel runs it: the updater is started and Varnel closes.
  void CheckStartsUpdater() {
    ScriptedPrompts prompts;
    // The check is only expected to start the updater program; the callback then stands in for
    // Varnel closing.
    prompts.ExpectShell(f.app + "Update");
    bool closed = false;
    CheckForUpdate(f.app, downFile, [&] { closed = true; });
    EXPECT_TRUE(closed);
  }

  InstallOutcome Install() {
    // Each progress call is recorded as a (started, total) pair. The tests read the whole sequence
    // and its last pair.
    return InstallRelease(f.app, downFile, deleteList, updateList,
                          [&](size_t started, size_t total) { progress.emplace_back(started, total); });
  }

  // Must be declared before server, because members are built in declaration order and server is
  // built from f.serverRoot.
  ReleaseFixture f;
  LoopbackServer server{f.serverRoot};
  TDownFile downFile;
  List deleteList, updateList;
  std::vector<std::pair<size_t, size_t>> progress;
};

// Runs the whole update: the check fetches the list and starts the updater, then the install must
// replace files, keep the run bit, record the version, and leave no staging folder behind by the
// time the result is shown.
TEST_F(ReleaseInstall, WholeRoadFromCheckToReplacedFiles) {
  // The arguments are the files, the delete list, the update list, and the names marked as
  // programs. Only Varnel is marked, so it must end up 0755.
  f.PublishRelease({{"Varnel", "new manager"}, {"SysFile/Word.doc", "new template"}, {"帮助/说明 1.txt", "help"}},
                   "old.dll,missing.dll", "Varnel,SysFile/Word.doc,帮助/说明 1.txt", {"Varnel"});
  WriteFile(f.app + "SysFile/Word.doc", "old template");
  CheckStartsUpdater();

  StagingWatch prompts(f.app);
  prompts.ExpectMessage("恭喜你! 升级完成! 共更新 3 个文件! :)");
  const InstallOutcome outcome = Install();
  EXPECT_FALSE(prompts.stagingSeen);
  EXPECT_EQ(prompts.last().title, "Morv提示");
  EXPECT_EQ(prompts.last().text, "恭喜你! 升级完成! 共更新 3 个文件! :)");
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(outcome.installed, 3);
  // missing.dll was never present, yet it stays in the list and the install still completes, so
  // deleting an absent file is not a failure.
  EXPECT_EQ(deleteList, (List{"old.dll", "missing.dll"}));
  EXPECT_EQ(updateList, (List{"Varnel", "SysFile/Word.doc", "帮助/说明 1.txt"}));
  // Four calls for three files: one before each file with the count already started, and a final
  // (3, 3).
  EXPECT_EQ((std::vector<std::pair<size_t, size_t>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}), progress);

  EXPECT_EQ(ReadFile(f.app + "Varnel"), "new manager");
  EXPECT_EQ(Mode(f.app + "Varnel"), 0755u);  // the program stays a program
  EXPECT_EQ(ReadFile(f.app + "SysFile/Word.doc"), "new template");
  EXPECT_EQ(ReadFile(f.app + "帮助/说明 1.txt"), "help");
  EXPECT_FALSE(fs::exists(f.app + "old.dll"));
  // old.dll and the staging folder are gone. Update.txt and the updater remain.
  EXPECT_EQ(StrayEntries(f.app, {"Pirel.ini", "Ver.txt", "Update.txt", "Update", "Varnel", "SysFile",
                                 "SysFile/Word.doc", "帮助", "帮助/说明 1.txt"}),
            std::vector<std::string>{});

  // The version is recorded beside the other settings.
  EXPECT_EQ(InstalledSetting(f.app), "V4.3");
  IniFile settings;
  settings.Load(f.app + "Pirel.ini");
  // Writing the Installed key must not drop the other settings in the file.
  EXPECT_EQ(settings.GetString("Config", "AutoSaveTime", ""), "0");
  EXPECT_EQ(settings.GetString("Update", "Server", ""), server.Base());

  // The release is now the installed one: a second press would replay it.
  ScriptedPrompts again;
  // A replay of the installed release is refused because V4.3 is not newer than V4.3.
  again.ExpectMessage("升级列表的版本 V4.3 不比已安装的版本 V4.3 新");
  EXPECT_FALSE(Install().complete);
  EXPECT_NE(again.last().text.find("没有改动"), std::string::npos);
  EXPECT_EQ(ReadFile(f.app + "Varnel"), "new manager");
}

TEST_F(ReleaseInstall, AStagingFolderLeftByAKilledUpdaterIsRemovedAndNothingElse) {
  // Names a process that has already been reaped and one that is still alive, so the updater can
  // tell a dead updater's staging folder from a live one.
  f.PublishRelease({{"Varnel", "new manager"}}, "", "Varnel");
  CheckStartsUpdater();
  const pid_t child = ::fork();
  // The child exits at once and waitpid reaps it, so its pid belongs to no running process when
  // the install looks at the folders.
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const std::string stale = f.app + ".Update-staging-" + std::to_string(child) + "-abc123";
  const std::string live = f.app + ".Update-staging-" + std::to_string(::getpid()) + "-abc123";
  // A staging-like name without the pid pattern, which the updater must leave alone.
  const std::string foreign = f.app + ".Update-staging-keep";
  for (const std::string& folder : {stale, live, foreign}) WriteFile(folder + "/files/Varnel", "partial");
  ScriptedPrompts prompts;
  prompts.ExpectMessage("共更新 1 个文件");
  EXPECT_TRUE(Install().complete);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live + "/files/Varnel")) << "a running updater keeps its folder";
  EXPECT_TRUE(fs::exists(foreign + "/files/Varnel"));
  // Removed by hand, because the install keeps these folders and they would otherwise stay in the
  // fixture.
  fs::remove_all(live);
  fs::remove_all(foreign);
}

TEST_F(ReleaseInstall, EmptyEntriesAndRepeatsAreNotCountedAsFiles) {
  // Splitting "Varnel,,Varnel," gives four entries. Two of them are empty and one repeats Varnel.
  f.PublishRelease({{"Varnel", "new manager"}}, "", "Varnel,,Varnel,");
  f.CopyListToApp();
  ScriptedPrompts prompts;
  prompts.ExpectMessage("恭喜你! 升级完成! 共更新 1 个文件! :)");
  const InstallOutcome outcome = Install();
  EXPECT_TRUE(outcome.complete);
  // The list keeps every raw entry and the progress total is 4, but only one file counts as
  // installed.
  EXPECT_EQ(updateList, (List{"Varnel", "", "Varnel", ""}));
  EXPECT_EQ(progress.back(), std::make_pair(size_t{4}, size_t{4}));
  EXPECT_EQ(ReadFile(f.app + "Varnel"), "new manager");
}

TEST_F(ReleaseInstall, EmptyListUpdatesNothingAndSaysSo) {
  // A [Set] section with no lists: nothing to fetch or delete, so old.dll stays and the count is
  // 0.
  f.PublishSignedList(std::string(kNextVersionLines) + "[Set]\n");
  f.CopyListToApp();
  ScriptedPrompts prompts;
  prompts.ExpectMessage("恭喜你! 升级完成! 共更新 0 个文件! :)");
  EXPECT_TRUE(Install().complete);
  EXPECT_EQ(ReadFile(f.app + "old.dll"), "old library");
}

struct Attack {
  const char* name;
  // Runs on the server copy, or on the downloader, after the check has fetched the good list, so
  // only the updater meets the change.
  std::function<void(ReleaseFixture&, TDownFile&)> apply;  // after a good release is published
  const char* message;                                     // part of the failure message
};

TEST_F(ReleaseInstall, AttacksInstallNothingAndStartNothing) {
  const Attack attacks[] = {
      {"unsigned list", [](ReleaseFixture& f, TDownFile&) { fs::remove(f.release + "Update.txt.sig"); },
       "Update.txt.sig"},
      {"signature by another key",
       [](ReleaseFixture& f, TDownFile&) {
         WriteFile(f.release + "Update.txt.sig",
                   *SignMessage(GenerateReleaseKey()->privatePem, ReadFile(f.release + "Update.txt")));
       },
       "签名不正确"},
      {"list changed after signing",
       [](ReleaseFixture& f, TDownFile&) {
         std::string list = ReadFile(f.release + "Update.txt");
         // Adds "Update" to the delete list. The 7 is the length of "old.dll".
         list.replace(list.find("old.dll"), 7, "old.dll,Update");
         WriteFile(f.release + "Update.txt", list);
       },
       "签名不正确"},
      {"signature file of the wrong size",
       [](ReleaseFixture& f, TDownFile&) { WriteFile(f.release + "Update.txt.sig", "short"); }, "签名不正确"},
      {"hash mismatch", [](ReleaseFixture& f, TDownFile&) { WriteFile(f.release + "lib.so", "evil library"); },
       "文件“lib.so”的校验值不符"},
      {"missing file", [](ReleaseFixture& f, TDownFile&) { fs::remove(f.release + "lib.so"); }, "无法下载文件“lib.so”"},
      {"body over the cap", [](ReleaseFixture&, TDownFile& d) { d.SetMaxBytes(1024); }, "无法下载文件“lib.so”"},
      {"file without a hash",
       [](ReleaseFixture& f, TDownFile&) {
         f.PublishSignedList(std::string(kNextVersionLines) +
                             "[Set]\nDeleteFileList=old.dll\nUpdateFileList=Varnel,lib.so\n");
       },
       "没有文件“Varnel”的校验值"},
      {"no update list", [](ReleaseFixture& f, TDownFile&) { fs::remove(f.release + "Update.txt"); },
       "无法下载升级列表 Update.txt"},
      {"older release replayed under a newer version file",
       [](ReleaseFixture& f, TDownFile&) {
         // Ver.txt says V4.9 and passes the check, but the list's own version, V4.1, is compared
         // with the installed V4.2.
         f.PublishRelease({{"Varnel", "older manager"}}, "old.dll", "Varnel", {}, "V4.1");
         f.PublishVersion("V4.9");
       },
       "升级列表的版本 V4.1 不比已安装的版本 V4.2 新"},
      {"release of the running version replayed",
       [](ReleaseFixture& f, TDownFile&) {
         // V4.2.0 counts as equal to V4.2, not newer, so the trailing zero does not make it a new
         // release.
         f.PublishRelease({{"Varnel", "same manager"}}, "old.dll", "Varnel", {}, "V4.2.0");
         f.PublishVersion("V4.9");
       },
       "升级列表的版本 V4.2.0 不比已安装的版本 V4.2 新"},
      {"release older than the last one installed",
       [](ReleaseFixture& f, TDownFile&) {
         // V4.10 is taken as newer than V4.3, so versions are compared part by part as numbers: 10
         // is greater than 3, even though "10" sorts before "3" as text.
         WriteFile(f.app + "Pirel.ini", ReadFile(f.app + "Pirel.ini") + "Installed=V4.10\n");
       },
       "升级列表的版本 V4.3 不比已安装的版本 V4.10 新"},
      {"list without a version",
       [](ReleaseFixture& f, TDownFile&) {
         // Signed and hashed, but with no [SoftAtt] version.
         f.PublishSignedList("[Set]\nUpdateFileList=Varnel\n[Hash]\nVarnel=" + Sha256Hex("new manager") + "\n");
       },
       "没有注明有效的版本号"},
      {"bad public key setting",
       [](ReleaseFixture& f, TDownFile&) {
         // "AAAA" decodes to 3 bytes, which is not a 32-byte key.
         WriteFile(f.app + "Pirel.ini", ReadFile(f.app + "Pirel.ini") + "PublicKey=AAAA\n");
       },
       "PublicKey"},
  };
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.name);
    // Resets the settings each round, because some attacks append lines to Pirel.ini.
    f.PointAppAt(server.Base());
    // Removes the app's copy of the list so the check fetches it again, rather than keeping one
    // from an earlier round.
    fs::remove(f.app + "Update.txt");
    // Restores the cap, because the "body over the cap" attack lowered it on the shared
    // downloader.
    downFile.SetMaxBytes(TDownFile::kDefaultMaxBytes);
    f.PublishRelease({{"Varnel", "new manager"}, {"lib.so", std::string(2048, 'L')}}, "old.dll", "Varnel,lib.so");
    CheckStartsUpdater();
    attack.apply(f, downFile);  // on the server (or here) after the check

    ScriptedPrompts prompts;  // the failure message, and nothing is started
    prompts.ExpectMessage(attack.message);
    const InstallOutcome outcome = Install();
    EXPECT_FALSE(outcome.complete);
    EXPECT_EQ(outcome.installed, 0);
    EXPECT_EQ(prompts.last().title, "Morv提示");
    EXPECT_NE(prompts.last().text.find("没有改动"), std::string::npos) << prompts.last().text;
    EXPECT_EQ(ReadFile(f.app + "Varnel"), "old manager");
    EXPECT_EQ(ReadFile(f.app + "old.dll"), "old library");
    EXPECT_FALSE(fs::exists(f.app + "lib.so"));
    // The expected set includes old.dll and leaves out lib.so and any staging folder, so nothing
    // was deleted, added or left behind.
    EXPECT_EQ(StrayEntries(f.app, {"Pirel.ini", "Ver.txt", "Update.txt", "Update", "Varnel", "old.dll"}),
              std::vector<std::string>{});
  }
}

TEST_F(ReleaseInstall, CancelledDownloadEndsTheUpdateWithoutAWordAndChangesNothing) {
  f.PublishRelease({{"Varnel", "new manager"}, {"lib.so", "new library"}}, "old.dll", "Varnel,lib.so");
  CheckStartsUpdater();
  const auto before = Snapshot(f.app);
  // The runner cancels its nth run: 1 is the list, 2 the signature, 3 Varnel and 4 lib.so.
  for (int cancelled : {1, 2, 3, 4}) {  // the list, its signature, each file
    SCOPED_TRACE(cancelled);
    CancellingRunner runner(cancelled);
    downFile.SetRunner(&runner);
    ScriptedPrompts prompts;  // nothing may be asked
    const InstallOutcome outcome = Install();
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.complete);
    // The run count equals the cancel point, so nothing is fetched after a cancel.
    EXPECT_EQ(runner.runs, cancelled);
    // The snapshot includes the app's Update.txt, so even the list copy must be unchanged.
    EXPECT_EQ(Snapshot(f.app), before);
  }
}

TEST_F(ReleaseInstall, UnreachableServerIsToldAndChangesNothing) {
  f.PublishRelease({{"Varnel", "new manager"}}, "old.dll", "Varnel");
  CheckStartsUpdater();
  const auto before = Snapshot(f.app);
  // Pointing at the unused port rewrites Pirel.ini, which is why the settings are restored before
  // the snapshots are compared.
  f.PointAppAt("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()));
  ScriptedPrompts prompts;
  prompts.ExpectMessage("无法连接升级服务器。\n");
  const InstallOutcome outcome = Install();
  EXPECT_FALSE(outcome.complete);
  // A refused connection is a failure that is reported, not a cancel.
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  EXPECT_NE(prompts.last().text.find("\n升级没有进行，原有文件都没有改动。"), std::string::npos) << prompts.last().text;
  f.PointAppAt(server.Base());  // the settings as they were, to compare
  EXPECT_EQ(Snapshot(f.app), before);
}

TEST_F(ReleaseInstall, NamesReachingOutsideAreNeitherDeletedNorFetched) {
  const std::string victim = f.outside + "victim.txt";
  // The server holds a file wherever such a name would lead it.
  WriteFile(f.serverRoot + "DeRari/outside/victim.txt", "evil");
  WriteFile(f.release + "C:victim.txt", "evil");
  const std::string names[] = {
      "../outside/victim.txt",        "..\\outside\\victim.txt",
      "sub/../../outside/victim.txt", victim,
      "\\outside\\victim.txt",        "C:victim.txt",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    f.PointAppAt(server.Base());  // forgets the version the last round installed
    // A list signed by the release key, with a true hash: only the name check stands.
    f.PublishSignedList(std::string(kNextVersionLines) + "[Set]\nDeleteFileList=" + name + "\nUpdateFileList=" + name +
                        "\n[Hash]\n" + name + "=" + Sha256Hex("evil") + "\n");
    CheckStartsUpdater();

    ScriptedPrompts prompts;
    prompts.ExpectMessage("恭喜你! 升级完成! 共更新 0 个文件! :)");
    // The only entry is skipped, so the install completes with a count of 0 instead of failing.
    const InstallOutcome outcome = Install();
    EXPECT_EQ(outcome.installed, 0);
    EXPECT_EQ(updateList, List{name});
    // A skipped name is still counted in the progress total and in the calls.
    EXPECT_EQ(progress.back(), std::make_pair(size_t{1}, size_t{1}));
    EXPECT_EQ(ReadFile(victim), "precious");
    // Nothing new appeared outside the application folder.
    EXPECT_EQ(StrayEntries(f.outside, {"victim.txt"}), std::vector<std::string>{});
    EXPECT_EQ(StrayEntries(f.app, {"Pirel.ini", "Ver.txt", "Update.txt", "Update", "Varnel", "old.dll"}),
              std::vector<std::string>{});
  }
}

TEST_F(ReleaseInstall, FilesInsideAreInstalledBesideSkippedNames) {
  WriteFile(f.release + "Varnel", "new manager");
  WriteFile(f.serverRoot + "DeRari/outside/victim.txt", "evil");
  // The escaping name comes first, so skipping it must not stop the good name after it.
  f.PublishSignedList(std::string(kNextVersionLines) +
                      "[Set]\nUpdateFileList=../outside/victim.txt,Varnel\n[Hash]\nVarnel=" + Sha256Hex("new manager") +
                      "\n../outside/victim.txt=" + Sha256Hex("evil") + "\n");
  f.CopyListToApp();
  ScriptedPrompts prompts;
  prompts.ExpectMessage("共更新 1 个文件");
  EXPECT_TRUE(Install().complete);
  EXPECT_EQ(ReadFile(f.app + "Varnel"), "new manager");
  EXPECT_EQ(ReadFile(f.outside + "victim.txt"), "precious");
}

struct LastFileFailure {
  // Last in the update list, so every earlier file has already been handled before it fails.
  const char* last;     // the release's last file
  const char* blocker;  // what stands in its way in the application folder
  const char* message;
};

TEST_F(ReleaseInstall, FileThatCannotBePutInPlaceIsNamedAndEverythingIsPutBack) {
  const LastFileFailure cases[] = {
      {"SysFile", "SysFile/Word.doc", "文件“SysFile”无法放到位"},        // a folder holds the name
      {"Update/说明.txt", "Update", "文件“Update/说明.txt”无法放到位"},  // a file holds the folder's name
  };
  WriteFile(f.app + "doc.txt", "old document");
  // A mode that is not the default, so restoring a replaced file must also restore its permission
  // bits.
  chmod((f.app + "doc.txt").c_str(), 0600);
  for (const LastFileFailure& c : cases) {
    SCOPED_TRACE(c.last);
    WriteFile(f.app + c.blocker, "in the way");
    // Replaced, deleted, new in a new folder, new program, then the one that fails.
    f.PublishRelease({{"Varnel", "new manager"},
                      {"doc.txt", "new document"},
                      {"帮助/新/说明 1.txt", "help"},
                      {"tool", "new tool"},
                      {c.last, "blocked"}},
                     "old.dll", std::string("Varnel,doc.txt,帮助/新/说明 1.txt,tool,") + c.last, {"Varnel", "tool"});
    CheckStartsUpdater();
    // Taken after the blocker is written, so the rollback is compared with the state the install
    // actually started from.
    const std::map<std::string, std::string> before = Snapshot(f.app);

    ScriptedPrompts prompts;
    prompts.ExpectMessage(c.message);
    const InstallOutcome outcome = Install();
    EXPECT_FALSE(outcome.complete);
    EXPECT_EQ(outcome.installed, 0);
    EXPECT_NE(prompts.last().text.find("升级没有进行，原有文件都没有改动。"), std::string::npos) << prompts.last().text;
    // Proves the rollback covers everything: doc.txt and its 0600 mode, old.dll restored, Varnel's
    // old bytes, the new folder and the new tool removed.
    EXPECT_EQ(Snapshot(f.app), before);
    // A failed install must not record its version.
    EXPECT_EQ(InstalledSetting(f.app), "");
  }
}

struct ModeCase {
  const char* name;
  bool program;  // as the release folder marks it
  // Stored as int so that -1 can mean "no old file".
  int oldMode;   // of the file it replaces; -1 for a new file
  mode_t mode;   // once installed, under umask 022
};

TEST_F(ReleaseInstall, ProgramsGetTheirRunBitFromTheSignedList) {
  const ModeCase cases[] = {
      {"Varnel", true, 0755, 0755},     {"tool", true, -1, 0755},          {"notes.txt", false, -1, 0644},
      {"run.sh", false, 0755, 0644},    {"secret.txt", false, 0600, 0600}, {"mine", true, 0700, 0700},
      {"group-read", true, 0640, 0750},
  };
  // Fixes the umask so the expected modes hold, and keeps the old value to restore after the
  // install.
  const mode_t mask = umask(022);
  std::map<std::string, std::string> files;
  std::set<std::string> programs;
  std::string list;
  for (const ModeCase& c : cases) {
    files[c.name] = std::string("new ") + c.name;
    if (c.program) programs.insert(c.name);
    // Joins the names with commas and no leading comma.
    list += std::string(list.empty() ? "" : ",") + c.name;
    if (c.oldMode < 0) continue;
    WriteFile(f.app + c.name, "old");
    chmod((f.app + c.name).c_str(), static_cast<mode_t>(c.oldMode));
  }
  f.PublishRelease(files, "", list, programs);
  f.CopyListToApp();
  ScriptedPrompts prompts;
  prompts.ExpectMessage("共更新 7 个文件");
  EXPECT_TRUE(Install().complete);
  umask(mask);
  for (const ModeCase& c : cases) {
    EXPECT_EQ(ReadFile(f.app + c.name), std::string("new ") + c.name);
    EXPECT_EQ(Mode(f.app + c.name), c.mode) << c.name;
  }
}

TEST_F(ReleaseInstall, ListAndSignatureAreFetchedTogether) {
  f.PublishRelease({{"Varnel", "manager 4.3"}}, "", "Varnel");
  CheckStartsUpdater();
  // The server moves on to a newer release before the updater runs: the list Varnel
  // fetched no longer matches the server's signature, and is not what counts.
  f.PublishRelease({{"Varnel", "manager 4.4"}, {"tool", "tool 4.4"}}, "old.dll", "Varnel,tool", {}, "V4.4");
  ScriptedPrompts prompts;
  prompts.ExpectMessage("恭喜你! 升级完成! 共更新 2 个文件! :)");
  EXPECT_TRUE(Install().complete);
  EXPECT_EQ(updateList, (List{"Varnel", "tool"}));
  EXPECT_EQ(ReadFile(f.app + "Varnel"), "manager 4.4");
  EXPECT_EQ(ReadFile(f.app + "tool"), "tool 4.4");
  EXPECT_FALSE(fs::exists(f.app + "old.dll"));
  // The recorded version comes from the list the updater installed, V4.4, not the one the check
  // saw.
  EXPECT_EQ(InstalledSetting(f.app), "V4.4");
}

TEST_F(ReleaseInstall, OversizedListIsRefusedByTheCapWithoutBeingReadWhole) {
  f.PublishRelease({{"Varnel", "new manager"}}, "", "Varnel");
  const std::string earlier = ReadFile(f.release + "Update.txt");
  // An earlier list already sits in the app, so the check can be shown to leave it in place when
  // its fetch fails.
  WriteFile(f.app + "Update.txt", earlier);
  // The message below puts the cap at 262144 bytes, so this is 8388608 bytes of padding.
  const size_t huge = 32 * kListFileMaxBytes;
  WriteFile(f.release + "Update.txt", earlier + "; " + std::string(huge, 'x') + "\n");
  uint64_t mostReceived = 0;
  downFile.OnProgress = [&](uint64_t received, uint64_t, int, const std::string&) {
    // Keeps the largest byte count the downloader reports, to show that reading stopped at the
    // cap.
    mostReceived = std::max(mostReceived, received);
  };
  const std::string tooLarge =
      "无法下载升级列表 Update.txt。\nstopped: the file is larger than the 262144 bytes allowed";
  {
    ScriptedPrompts prompts;  // Varnel's fetch stops at the cap too, and the updater is not started
    prompts.ExpectMessage(tooLarge);
    // Any close of Varnel is a failure, because a refused list must not start the updater.
    CheckForUpdate(f.app, downFile, [] { ADD_FAILURE() << "Varnel closed"; });
  }
  EXPECT_EQ(ReadFile(f.app + "Update.txt"), earlier);

  ScriptedPrompts prompts;
  prompts.ExpectMessage(tooLarge + "\n升级没有进行");
  EXPECT_FALSE(Install().complete);
  EXPECT_NE(prompts.last().text.find("没有改动"), std::string::npos);
  // The list was cut off at the cap instead of being read whole and then refused.
  EXPECT_LE(mostReceived, kListFileMaxBytes);
  EXPECT_EQ(ReadFile(f.app + "Varnel"), "old manager");
  EXPECT_EQ(StrayEntries(f.app, {"Pirel.ini", "Ver.txt", "Update.txt", "Update", "Varnel", "old.dll"}),
            std::vector<std::string>{});
}

}  // namespace
