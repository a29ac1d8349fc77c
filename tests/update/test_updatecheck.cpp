// The update check against a server on 127.0.0.1: the version comparison, the
// fetch of the update list, the start of the updater and the close of Varnel, and
// the check started from the main window.
#include <gtest/gtest.h>

#include <filesystem>

#include "loopbackserver.h"
#include "mainwindow/mainwindow.h"
#include "qtapp.h"
#include "releasefixture.h"
#include "scriptedprompts.h"
#include "shell/appstate.h"
#include "store/storefile.h"
#include "update/downfile.h"
#include "update/updatecheck.h"
#include "update/updatelist.h"

namespace {

namespace fs = std::filesystem;

class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Running());
    f.PointAppAt(server.Base());
    f.PublishRelease({{"Varnel", "new manager"}}, "", "Varnel");
  }
  // Runs the check; answers whether Varnel was closed.
  bool Check() {
    bool closed = false;
    CheckForUpdate(f.app, downFile, [&] { closed = true; });
    return closed;
  }

  ReleaseFixture f;
  LoopbackServer server{f.serverRoot};
  TDownFile downFile;
};

TEST_F(UpdateCheck, SameVersionOnlySaysSo) {
  f.PublishVersion("V4.2");
  WriteFile(f.app + "Update", "updater");
  ScriptedPrompts prompts;
  prompts.ExpectMessage("已经是最新版本了!!!");
  EXPECT_FALSE(Check());
  EXPECT_EQ(prompts.last().text, "已经是最新版本了!!!");
  EXPECT_EQ(prompts.last().title, "Morv 提示");
  EXPECT_EQ(prompts.last().buttons, MsgButtons::Ok);
  EXPECT_EQ(ReadFile(f.app + "Ver.txt"), ReadFile(f.release + "Ver.txt"));
  EXPECT_FALSE(fs::exists(f.app + "Update.txt"));
}

TEST_F(UpdateCheck, AnyOtherVersionStartsTheUpdaterAndClosesVarnel) {
  const char* const versionFiles[] = {
      "[SoftAtt]\nVer=v4.2\n",   // letter case differs
      "[SoftAtt]\nVer=V4.20\n",  // a further digit
      "[SoftAtt]\nVer=V4.3\n",
      "[SoftAtt]\nOther=V4.2\n",  // no key: "未知版本!"
      "<html><body>Not Found</body></html>\n",
  };
  WriteFile(f.app + "Update", "updater");
  for (const char* ver : versionFiles) {
    WriteFile(f.release + "Ver.txt", ver);
    fs::remove(f.app + "Update.txt");
    ScriptedPrompts prompts;
    prompts.ExpectShell(f.app + "Update");
    EXPECT_TRUE(Check()) << ver;
    EXPECT_EQ(prompts.last().text, f.app + "Update");
    EXPECT_EQ(ReadFile(f.app + "Update.txt"), ReadFile(f.release + "Update.txt")) << ver;
  }
}

TEST_F(UpdateCheck, OversizedVersionFileIsStoppedAtTheCap) {
  WriteFile(f.app + "Ver.txt", "[SoftAtt]\nVer=V4.2\n");
  WriteFile(f.release + "Ver.txt", "[SoftAtt]\nVer=V4.3\n; " + std::string(2 * kListFileMaxBytes, 'x') + "\n");
  ScriptedPrompts prompts;  // the version fetched earlier decides
  prompts.ExpectMessage("已经是最新版本了!!!");
  EXPECT_FALSE(Check());
  EXPECT_EQ(ReadFile(f.app + "Ver.txt"), "[SoftAtt]\nVer=V4.2\n");
  EXPECT_NE(downFile.LastError().find("larger than"), std::string::npos) << downFile.LastError();
}

TEST_F(UpdateCheck, NoUpdaterProgramKeepsVarnelOpen) {
  f.PublishVersion("V4.3");
  ScriptedPrompts prompts;
  prompts.ExpectMessage("暂时没有升级文件！");
  EXPECT_FALSE(Check());
  EXPECT_EQ(prompts.last().title, "Morv 提示");
  EXPECT_EQ(ReadFile(f.app + "Update.txt"), ReadFile(f.release + "Update.txt"));
}

TEST_F(UpdateCheck, UpdaterThatCannotStartKeepsVarnelOpen) {
  f.PublishVersion("V4.3");
  WriteFile(f.app + "Update", "updater");
  ScriptedPrompts prompts;
  prompts.ExpectShell(f.app + "Update", false).ExpectMessage("无法启动升级程序");
  EXPECT_FALSE(Check());
  EXPECT_EQ(prompts.last().title, "Morv 提示");
}

TEST(UpdateCheckServerDown, NoOldVersionFileMeansNothingHappens) {
  ReleaseFixture f;
  f.PointAppAt("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()));
  WriteFile(f.app + "Update", "updater");
  TDownFile downFile;
  ScriptedPrompts prompts;  // nothing may be asked or started
  bool closed = false;
  CheckForUpdate(f.app, downFile, [&] { closed = true; });
  EXPECT_FALSE(closed);
  EXPECT_FALSE(fs::exists(f.app + "Ver.txt"));
  EXPECT_FALSE(fs::exists(f.app + "Update.txt"));
}

TEST(UpdateCheckServerDown, OldVersionFileDecides) {
  ReleaseFixture f;
  f.PointAppAt("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()));
  WriteFile(f.app + "Update", "updater");
  TDownFile downFile;
  {
    WriteFile(f.app + "Ver.txt", "[SoftAtt]\nVer=V4.2\n");
    ScriptedPrompts prompts;
    prompts.ExpectMessage("已经是最新版本了!!!");
    bool closed = false;
    CheckForUpdate(f.app, downFile, [&] { closed = true; });
    EXPECT_FALSE(closed);
    EXPECT_EQ(ReadFile(f.app + "Ver.txt"), "[SoftAtt]\nVer=V4.2\n");
  }
  {
    WriteFile(f.app + "Ver.txt", "[SoftAtt]\nVer=V4.3\n");
    ScriptedPrompts prompts;
    prompts.ExpectShell(f.app + "Update");
    bool closed = false;
    CheckForUpdate(f.app, downFile, [&] { closed = true; });
    EXPECT_TRUE(closed);
  }
}

TEST_F(UpdateCheck, MainWindowChecksOnItsOwnFolderAndDownloader) {
  EnsureQtApp();
  RegisterRecordClasses();
  f.PublishVersion("V4.2");
  // The frame loads the catalogue at creation; an empty one keeps that silent.
  const AppFolder folders{f.app};
  fs::create_directories(folders.DataDir());
  TGcList catalogue;
  ASSERT_TRUE(SaveFile(catalogue, folders.CatalogueFile(), kProgressMax, false));
  {
    TMainFrm frame(f.app);
    ScriptedPrompts prompts;
    prompts.ExpectMessage("已经是最新版本了!!!");
    frame.ToolButton21Click();
    EXPECT_EQ(prompts.last().text, "已经是最新版本了!!!");
    EXPECT_EQ(ReadFile(f.app + "Ver.txt"), ReadFile(f.release + "Ver.txt"));
    EXPECT_NE(App().GcList, nullptr) << "Varnel closed";  // its close releases the catalogue
  }
  App().Reset();
}

}  // namespace
