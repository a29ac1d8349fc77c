// The updater's work over a loopback server: the whole road from the update check
// to the files replaced, and the attacks in which nothing may be installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "loopbackserver.h"
#include "releasefixture.h"
#include "scriptedprompts.h"
#include "update/downfile.h"
#include "update/releaseinstall.h"
#include "update/updatecheck.h"

namespace {

namespace fs = std::filesystem;

using List = std::vector<std::string>;

// Everything below the folder except the given names: what an update left behind.
std::vector<std::string> StrayEntries(const std::string& folder, const std::vector<std::string>& expected) {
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
  MsgAnswer Message(const MessageBoxRequest& r) override {
    for (const auto& e : fs::directory_iterator(folder_))
      if (e.path().filename().string().find("staging") != std::string::npos) stagingSeen = true;
    return ScriptedPrompts::Message(r);
  }
  bool stagingSeen = false;

 private:
  std::string folder_;
};

mode_t Mode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

class ReleaseInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Running());
    f.PointAppAt(server.Base());
    f.PublishVersion("V4.3");
    WriteFile(f.app + "Varnel", "old manager");
    chmod((f.app + "Varnel").c_str(), 0755);
    WriteFile(f.app + "Update", "updater");
    WriteFile(f.app + "old.dll", "old library");
    WriteFile(f.outside + "victim.txt", "precious");
  }

  // The update check as Varnel runs it: the updater is started and Varnel closes.
  void CheckStartsUpdater() {
    ScriptedPrompts prompts;
    prompts.ExpectShell(f.app + "Update");
    bool closed = false;
    CheckForUpdate(f.app, downFile, [&] { closed = true; });
    EXPECT_TRUE(closed);
  }

  InstallOutcome Install() {
    return InstallRelease(f.app, downFile, deleteList, updateList,
                          [&](size_t started, size_t total) { progress.emplace_back(started, total); });
  }

  ReleaseFixture f;
  LoopbackServer server{f.serverRoot};
  TDownFile downFile;
  List deleteList, updateList;
  std::vector<std::pair<size_t, size_t>> progress;
};

TEST_F(ReleaseInstall, WholeRoadFromCheckToReplacedFiles) {
  f.PublishRelease({{"Varnel", "new manager"}, {"SysFile/Word.doc", "new template"}, {"帮助/说明 1.txt", "help"}},
                   "old.dll,missing.dll", "Varnel,SysFile/Word.doc,帮助/说明 1.txt");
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
  EXPECT_EQ(deleteList, (List{"old.dll", "missing.dll"}));
  EXPECT_EQ(updateList, (List{"Varnel", "SysFile/Word.doc", "帮助/说明 1.txt"}));
  EXPECT_EQ((std::vector<std::pair<size_t, size_t>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}), progress);

  EXPECT_EQ(ReadFile(f.app + "Varnel"), "new manager");
  EXPECT_EQ(Mode(f.app + "Varnel"), 0755u);  // the program stays a program
  EXPECT_EQ(ReadFile(f.app + "SysFile/Word.doc"), "new template");
  EXPECT_EQ(ReadFile(f.app + "帮助/说明 1.txt"), "help");
  EXPECT_FALSE(fs::exists(f.app + "old.dll"));
  EXPECT_EQ(StrayEntries(f.app, {"Pirel.ini", "Ver.txt", "Update.txt", "Update", "Varnel", "SysFile",
                                 "SysFile/Word.doc", "帮助", "帮助/说明 1.txt"}),
            std::vector<std::string>{});

  // A second press does it all again.
  ScriptedPrompts again;
  again.ExpectMessage("共更新 3 个文件");
  EXPECT_TRUE(Install().complete);
  EXPECT_EQ(ReadFile(f.app + "Varnel"), "new manager");
}

TEST_F(ReleaseInstall, AStagingFolderLeftByAKilledUpdaterIsRemovedAndNothingElse) {
  f.PublishRelease({{"Varnel", "new manager"}}, "", "Varnel");
  CheckStartsUpdater();
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const std::string stale = f.app + ".Update-staging-" + std::to_string(child) + "-abc123";
  const std::string live = f.app + ".Update-staging-" + std::to_string(::getpid()) + "-abc123";
  const std::string foreign = f.app + ".Update-staging-keep";
  for (const std::string& folder : {stale, live, foreign}) WriteFile(folder + "/files/Varnel", "partial");
  ScriptedPrompts prompts;
  prompts.ExpectMessage("共更新 1 个文件");
  EXPECT_TRUE(Install().complete);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live + "/files/Varnel")) << "a running updater keeps its folder";
  EXPECT_TRUE(fs::exists(foreign + "/files/Varnel"));
  fs::remove_all(live);
  fs::remove_all(foreign);
}

TEST_F(ReleaseInstall, EmptyEntriesAndRepeatsAreNotCountedAsFiles) {
  f.PublishRelease({{"Varnel", "new manager"}}, "", "Varnel,,Varnel,");
  f.CopyListToApp();
  ScriptedPrompts prompts;
  prompts.ExpectMessage("恭喜你! 升级完成! 共更新 1 个文件! :)");
  const InstallOutcome outcome = Install();
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(updateList, (List{"Varnel", "", "Varnel", ""}));
  EXPECT_EQ(progress.back(), std::make_pair(size_t{4}, size_t{4}));
  EXPECT_EQ(ReadFile(f.app + "Varnel"), "new manager");
}

TEST_F(ReleaseInstall, EmptyListUpdatesNothingAndSaysSo) {
  f.PublishSignedList("[Set]\n");
  f.CopyListToApp();
  ScriptedPrompts prompts;
  prompts.ExpectMessage("恭喜你! 升级完成! 共更新 0 个文件! :)");
  EXPECT_TRUE(Install().complete);
  EXPECT_EQ(ReadFile(f.app + "old.dll"), "old library");
}

struct Attack {
  const char* name;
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
         f.PublishSignedList("[Set]\nDeleteFileList=old.dll\nUpdateFileList=Varnel,lib.so\n");
       },
       "没有文件“Varnel”的校验值"},
      {"no update list", [](ReleaseFixture& f, TDownFile&) { fs::remove(f.release + "Update.txt"); },
       "Update.txt 不存在"},
      {"bad public key setting",
       [](ReleaseFixture& f, TDownFile&) {
         WriteFile(f.app + "Pirel.ini", ReadFile(f.app + "Pirel.ini") + "PublicKey=AAAA\n");
       },
       "PublicKey"},
  };
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.name);
    fs::remove(f.app + "Update.txt");
    downFile.SetMaxBytes(TDownFile::kDefaultMaxBytes);
    f.PublishRelease({{"Varnel", "new manager"}, {"lib.so", std::string(2048, 'L')}}, "old.dll", "Varnel,lib.so");
    attack.apply(f, downFile);
    CheckStartsUpdater();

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
    EXPECT_EQ(StrayEntries(f.app, {"Pirel.ini", "Ver.txt", "Update.txt", "Update", "Varnel", "old.dll"}),
              std::vector<std::string>{});
  }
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
    // A list signed by the release key, with a true hash: only the name check stands.
    f.PublishSignedList("[Set]\nDeleteFileList=" + name + "\nUpdateFileList=" + name + "\n[Hash]\n" + name + "=" +
                        Sha256Hex("evil") + "\n");
    CheckStartsUpdater();

    ScriptedPrompts prompts;
    prompts.ExpectMessage("恭喜你! 升级完成! 共更新 0 个文件! :)");
    const InstallOutcome outcome = Install();
    EXPECT_EQ(outcome.installed, 0);
    EXPECT_EQ(updateList, List{name});
    EXPECT_EQ(progress.back(), std::make_pair(size_t{1}, size_t{1}));
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_EQ(StrayEntries(f.outside, {"victim.txt"}), std::vector<std::string>{});
    EXPECT_EQ(StrayEntries(f.app, {"Pirel.ini", "Ver.txt", "Update.txt", "Update", "Varnel", "old.dll"}),
              std::vector<std::string>{});
  }
}

TEST_F(ReleaseInstall, FilesInsideAreInstalledBesideSkippedNames) {
  WriteFile(f.release + "Varnel", "new manager");
  WriteFile(f.serverRoot + "DeRari/outside/victim.txt", "evil");
  f.PublishSignedList("[Set]\nUpdateFileList=../outside/victim.txt,Varnel\n[Hash]\nVarnel=" + Sha256Hex("new manager") +
                      "\n../outside/victim.txt=" + Sha256Hex("evil") + "\n");
  f.CopyListToApp();
  ScriptedPrompts prompts;
  prompts.ExpectMessage("共更新 1 个文件");
  EXPECT_TRUE(Install().complete);
  EXPECT_EQ(ReadFile(f.app + "Varnel"), "new manager");
  EXPECT_EQ(ReadFile(f.outside + "victim.txt"), "precious");
}

TEST_F(ReleaseInstall, FileThatCannotBePutInPlaceIsNamed) {
  f.PublishRelease({{"Varnel", "new manager"}, {"SysFile", "a file where a folder stands"}}, "", "Varnel,SysFile");
  f.CopyListToApp();
  WriteFile(f.app + "SysFile/Word.doc", "template");  // a folder holds the name
  ScriptedPrompts prompts;
  prompts.ExpectMessage("文件“SysFile”无法放到位");
  const InstallOutcome outcome = Install();
  EXPECT_FALSE(outcome.complete);
  EXPECT_EQ(outcome.installed, 1);
  EXPECT_NE(prompts.last().text.find("已更新 1 个文件，升级没有完成"), std::string::npos);
  EXPECT_EQ(ReadFile(f.app + "SysFile/Word.doc"), "template");
}

}  // namespace
