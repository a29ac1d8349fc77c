// The update check against a server on 127.0.0.1: the version comparison, the
// fetch of the update list, the start of the updater and the close of Varnel, the
// failures told and the cancels that say nothing, and the check started from the
// main window, whose interface keeps going while the check waits.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <functional>

#include "cancellingrunner.h"
#include "cancelwhilewaiting.h"
#include "loopbackserver.h"
#include "mainwindow/mainwindow.h"
#include "qtapp.h"
#include "releasefixture.h"
#include "scriptedprompts.h"
#include "shell/appstate.h"
#include "store/storefile.h"
#include "update/downfile.h"
#include "update/downloadwindow.h"
#include "update/updatecheck.h"
#include "update/updatelist.h"

namespace {

namespace fs = std::filesystem;

// A failure message says what failed, then the downloader's reason on a line of its own.
void ExpectReasonOnItsOwnLine(const std::string& text) {
  const size_t lineEnd = text.find('\n');
  ASSERT_NE(lineEnd, std::string::npos) << text;
  EXPECT_FALSE(text.substr(lineEnd + 1).empty()) << text;
}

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

TEST_F(UpdateCheck, FailedFetchIsToldWithItsReasonAndEndsTheCheck) {
  WriteFile(f.app + "Update", "updater");
  const std::string earlierVersion = "[SoftAtt]\nVer=V4.2\n";
  struct Case {
    const char* name;
    std::function<void()> serve;
    std::string message;
    bool versionFetched;
  };
  const Case cases[] = {
      {"version file over the cap",
       [&] {
         WriteFile(f.release + "Ver.txt", "[SoftAtt]\nVer=V4.3\n; " + std::string(2 * kListFileMaxBytes, 'x') + "\n");
       },
       "无法下载版本文件 Ver.txt。\nstopped: the file is larger than the 262144 bytes allowed", false},
      {"no update list", [&] { fs::remove(f.release + "Update.txt"); }, "无法下载升级列表 Update.txt。\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.PublishRelease({{"Varnel", "new manager"}}, "", "Varnel");
    c.serve();
    WriteFile(f.app + "Ver.txt", earlierVersion);
    fs::remove(f.app + "Update.txt");
    ScriptedPrompts prompts;  // the message, and the updater is not started
    prompts.ExpectMessage(c.message);
    EXPECT_FALSE(Check());
    ExpectReasonOnItsOwnLine(prompts.last().text);
    EXPECT_EQ(prompts.last().title, "Morv 提示");
    EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
    EXPECT_EQ(ReadFile(f.app + "Ver.txt"), c.versionFetched ? ReadFile(f.release + "Ver.txt") : earlierVersion);
    EXPECT_FALSE(fs::exists(f.app + "Update.txt"));
  }
}

TEST_F(UpdateCheck, CancelledFetchEndsTheCheckWithoutAWord) {
  WriteFile(f.app + "Update", "updater");
  f.PublishVersion("V4.3");
  for (int cancelled : {1, 2}) {  // the version file, the update list
    SCOPED_TRACE(cancelled);
    CancellingRunner runner(cancelled);
    downFile.SetRunner(&runner);
    fs::remove(f.app + "Ver.txt");
    ScriptedPrompts prompts;  // nothing may be asked or started
    EXPECT_FALSE(Check());
    EXPECT_EQ(runner.runs, cancelled);
    EXPECT_EQ(fs::exists(f.app + "Ver.txt"), cancelled == 2);
    EXPECT_FALSE(fs::exists(f.app + "Update.txt"));
  }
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

TEST(UpdateCheckServerDown, UnreachableOrSilentServerIsToldAndNothingStarts) {
  LoopbackServer silent{LoopbackServer::NeverAnswers{}};
  ASSERT_TRUE(silent.Running());
  struct Case {
    std::string server;
    const char* message;
  };
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()), "无法连接升级服务器。\n"},
      {silent.Base(), "升级服务器长时间没有应答，下载已停止。\n"},
  };
  for (const Case& c : cases) {
    for (const char* oldVersion : {"", "[SoftAtt]\nVer=V4.3\n"}) {  // an earlier version file decides nothing
      SCOPED_TRACE(c.server + " " + oldVersion);
      ReleaseFixture f;
      f.PointAppAt(c.server);
      WriteFile(f.app + "Update", "updater");
      if (*oldVersion) WriteFile(f.app + "Ver.txt", oldVersion);
      TDownFile downFile;
      downFile.SetStallSeconds(1);
      ScriptedPrompts prompts;
      prompts.ExpectMessage(c.message);
      bool closed = false;
      CheckForUpdate(f.app, downFile, [&] { closed = true; });
      EXPECT_FALSE(closed);
      ExpectReasonOnItsOwnLine(prompts.last().text);
      EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
      EXPECT_EQ(fs::exists(f.app + "Ver.txt") ? ReadFile(f.app + "Ver.txt") : "", oldVersion);
      EXPECT_FALSE(fs::exists(f.app + "Update.txt"));
    }
  }
}

// Varnel's main window over an empty catalogue, which keeps its creation silent.
class MainWindowCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    RegisterRecordClasses();
    const AppFolder folders{f.app};
    fs::create_directories(folders.DataDir());
    TGcList catalogue;
    ASSERT_TRUE(SaveFile(catalogue, folders.CatalogueFile(), kProgressMax, false));
  }
  void TearDown() override { App().Reset(); }

  ReleaseFixture f;
};

TEST_F(MainWindowCheck, ChecksOnItsOwnFolderAndDownloader) {
  LoopbackServer server{f.serverRoot};
  ASSERT_TRUE(server.Running());
  f.PointAppAt(server.Base());
  f.PublishVersion("V4.2");
  TMainFrm frame(f.app);
  ScriptedPrompts prompts;
  prompts.ExpectMessage("已经是最新版本了!!!");
  frame.ToolButton21Click();
  EXPECT_EQ(prompts.last().text, "已经是最新版本了!!!");
  EXPECT_EQ(ReadFile(f.app + "Ver.txt"), ReadFile(f.release + "Ver.txt"));
  EXPECT_NE(App().GcList, nullptr) << "Varnel closed";  // its close releases the catalogue
}

TEST_F(MainWindowCheck, CancelWhileTheServerIsSilentEndsTheCheckAtOnceAndQuietly) {
  LoopbackServer silent{LoopbackServer::NeverAnswers{}};
  ASSERT_TRUE(silent.Running());
  f.PointAppAt(silent.Base());
  TMainFrm frame(f.app);
  ScriptedPrompts prompts;  // a cancel says nothing
  CancelWhileWaiting watch(frame, 10);
  frame.ToolButton21Click();
  EXPECT_GE(watch.ticks, 10) << "the event loop ran while the check waited";
  EXPECT_TRUE(watch.windowWasUp);
  // Far below the stall time-out of a minute.
  EXPECT_GE(watch.MsSinceCancel(), 0);
  EXPECT_LT(watch.MsSinceCancel(), 5000);
  EXPECT_FALSE(frame.findChild<TFrmDownload*>()->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(fs::exists(f.app + "Ver.txt"));
  EXPECT_NE(App().GcList, nullptr) << "Varnel closed";
}

TEST_F(MainWindowCheck, AnInstalledCopyLeavesUpdatesToThePackageManager) {
  LoopbackServer server{f.serverRoot};
  ASSERT_TRUE(server.Running());
  f.PointAppAt(server.Base());
  f.PublishVersion("V9.9");
  TMainFrm frame(ProgramFolders{f.app, f.app, f.app, true});
  ScriptedPrompts prompts;
  prompts.ExpectMessage("这份 Pellico 由软件包安装，请用系统的软件包管理器升级。");
  frame.ToolButton21Click();
  EXPECT_FALSE(fs::exists(f.app + "Ver.txt")) << "nothing was fetched";
}

TEST_F(MainWindowCheck, RefusedConnectionIsTold) {
  f.PointAppAt("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()));
  TMainFrm frame(f.app);
  ScriptedPrompts prompts;
  prompts.ExpectMessage("无法连接升级服务器。\n");
  frame.ToolButton21Click();
  ExpectReasonOnItsOwnLine(prompts.last().text);
  EXPECT_FALSE(frame.findChild<TFrmDownload*>()->isVisible());
}

}  // namespace
