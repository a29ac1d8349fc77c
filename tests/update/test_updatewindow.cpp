// The updater window offscreen: its controls, the list read at creation, the
// update button over a loopback server (its downloads cancelled while the window
// keeps going, or failing) and the button that starts Varnel.
#include <gtest/gtest.h>

#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>
#include <memory>

#include "cancelwhilewaiting.h"
#include "loopbackserver.h"
#include "qtapp.h"
#include "releasefixture.h"
#include "scriptedprompts.h"
#include "update/downloadwindow.h"
#include "update/updateglobals.h"
#include "update/updatewindow.h"

namespace {

class UpdateWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    ASSERT_TRUE(server.Running());
    f.PointAppAt(server.Base());
    WriteFile(f.app + "Varnel", "old manager");
    WriteFile(f.app + "old.dll", "old library");
  }
  void TearDown() override {
    window.reset();
    FreeGlobals();
  }

  ReleaseFixture f;
  LoopbackServer server{f.serverRoot};
  std::unique_ptr<TF_Update> window;
};

TEST_F(UpdateWindow, ControlsAndMissingList) {
  ScriptedPrompts prompts;
  prompts.ExpectMessage("读配置文件" + f.app + "Update.txt不存在");
  window = std::make_unique<TF_Update>(f.app);
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Pellico软件升级"));
  EXPECT_EQ(window->size(), QSize(491, 137));
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(window->bbtnUpdate->text(), QString::fromUtf8("开始升级"));
  EXPECT_EQ(window->bbtnRunSoft->text(), QString::fromUtf8("运行软件"));
  EXPECT_EQ(window->bbtnUpdate->accessibleName(), window->bbtnUpdate->text());
  EXPECT_EQ(window->ProBar->minimum(), 0);
  EXPECT_EQ(window->ProBar->maximum(), 1);
  EXPECT_TRUE(UpdateGlobals().UpdateList->empty());
  EXPECT_TRUE(UpdateGlobals().DeleteList->empty());

  // Nothing verified, nothing done: the list missing on the server is named.
  WriteFile(f.release + "Update.txt.sig", std::string(64, 's'));
  prompts.ExpectMessage("无法下载升级列表 Update.txt");
  window->bbtnUpdate->click();
  EXPECT_EQ(ReadFile(f.app + "old.dll"), "old library");
}

// A list left in the folder larger than a download may be is told and left unread
// (a sparse file of 256 MiB): the window shows no list.
TEST_F(UpdateWindow, AListLargerThanADownloadMayBeIsNotRead) {
  WriteFile(f.app + "Update.txt", "[Set]\nUpdateFileList=Varnel\n");
  std::filesystem::resize_file(f.app + "Update.txt", std::uintmax_t(256) << 20);
  ScriptedPrompts prompts;
  prompts.ExpectMessage("读配置文件" + f.app + "Update.txt失败：文件大于 256 KiB");
  window = std::make_unique<TF_Update>(f.app);
  EXPECT_EQ(window->ProBar->maximum(), 1);
  EXPECT_TRUE(UpdateGlobals().UpdateList->empty());
}

TEST_F(UpdateWindow, UpdateButtonInstallsTheVerifiedRelease) {
  f.PublishRelease({{"Varnel", "new manager"}, {"SysFile/Excel.xls", "new sheet"}}, "old.dll",
                   "Varnel,SysFile/Excel.xls");
  f.CopyListToApp();
  ScriptedPrompts prompts;
  window = std::make_unique<TF_Update>(f.app);
  EXPECT_EQ(window->ProBar->maximum(), 3);
  EXPECT_EQ(*UpdateGlobals().DeleteList, std::vector<std::string>{"old.dll"});

  prompts.ExpectMessage("恭喜你! 升级完成! 共更新 2 个文件! :)");
  window->bbtnUpdate->click();
  EXPECT_EQ(prompts.last().title, "Morv提示");
  EXPECT_EQ(window->ProBar->value(), window->ProBar->maximum());
  EXPECT_TRUE(window->bbtnUpdate->isEnabled());
  EXPECT_EQ(ReadFile(f.app + "Varnel"), "new manager");
  EXPECT_EQ(ReadFile(f.app + "SysFile/Excel.xls"), "new sheet");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(f.app + "old.dll")));

  // A second press would install the same release again: it is refused as a replay.
  prompts.ExpectMessage("不比已安装的版本 V4.3 新");
  window->bbtnUpdate->click();
  EXPECT_TRUE(window->bbtnUpdate->isEnabled());
  EXPECT_EQ(ReadFile(f.app + "Varnel"), "new manager");
}

TEST_F(UpdateWindow, CancelWhileTheServerIsSilentChangesNothingAndSaysNothing) {
  f.PublishRelease({{"Varnel", "new manager"}}, "old.dll", "Varnel");
  f.CopyListToApp();
  LoopbackServer silent{LoopbackServer::NeverAnswers{}};
  ASSERT_TRUE(silent.Running());
  f.PointAppAt(silent.Base());
  ScriptedPrompts prompts;  // a cancel says nothing
  window = std::make_unique<TF_Update>(f.app);
  CancelWhileWaiting watch(*window, 10);
  window->bbtnUpdate->click();
  EXPECT_GE(watch.ticks, 10) << "the event loop ran while the download waited";
  EXPECT_TRUE(watch.windowWasUp);
  EXPECT_GE(watch.MsSinceCancel(), 0);
  EXPECT_LT(watch.MsSinceCancel(), 5000);  // far below the stall time-out of a minute
  EXPECT_FALSE(window->DownloadWindow->isVisible());
  EXPECT_TRUE(window->bbtnUpdate->isEnabled());
  EXPECT_TRUE(window->bbtnRunSoft->isEnabled());
  EXPECT_EQ(window->ProBar->value(), 0);
  EXPECT_EQ(ReadFile(f.app + "Varnel"), "old manager");
  EXPECT_EQ(ReadFile(f.app + "old.dll"), "old library");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.app), std::filesystem::directory_iterator()), 4)
      << "Pirel.ini, Update.txt, Varnel, old.dll and nothing left behind";
}

TEST_F(UpdateWindow, RefusedConnectionIsTold) {
  f.PublishRelease({{"Varnel", "new manager"}}, "old.dll", "Varnel");
  f.CopyListToApp();
  f.PointAppAt("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()));
  ScriptedPrompts prompts;
  window = std::make_unique<TF_Update>(f.app);
  prompts.ExpectMessage("无法连接升级服务器。\n");
  window->bbtnUpdate->click();
  EXPECT_NE(prompts.last().text.find("没有改动"), std::string::npos) << prompts.last().text;
  EXPECT_EQ(ReadFile(f.app + "Varnel"), "old manager");
}

TEST_F(UpdateWindow, RunButtonStartsVarnelAndEnds) {
  f.PublishRelease({}, "", "");
  f.CopyListToApp();
  ScriptedPrompts prompts;
  window = std::make_unique<TF_Update>(f.app);
  window->show();
  prompts.ExpectShell(f.app + "Varnel");
  window->bbtnRunSoft->click();
  EXPECT_EQ(prompts.last().text, f.app + "Varnel");
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(UpdateGlobals().DownFile);  // released when the window closed
  EXPECT_FALSE(UpdateGlobals().UpdateList);
}

TEST_F(UpdateWindow, RunButtonWithoutVarnelDoesNothing) {
  f.PublishRelease({}, "", "");
  f.CopyListToApp();
  std::filesystem::remove(f.app + "Varnel");
  ScriptedPrompts prompts;  // nothing asked, nothing started
  window = std::make_unique<TF_Update>(f.app);
  window->show();
  window->bbtnRunSoft->click();
  EXPECT_TRUE(window->isVisible());
}

TEST_F(UpdateWindow, VarnelThatCannotStartIsTold) {
  f.PublishRelease({}, "", "");
  f.CopyListToApp();
  ScriptedPrompts prompts;
  window = std::make_unique<TF_Update>(f.app);
  window->show();
  prompts.ExpectShell(f.app + "Varnel", false).ExpectMessage("无法启动");
  window->bbtnRunSoft->click();
  EXPECT_TRUE(window->isVisible());
}

}  // namespace
