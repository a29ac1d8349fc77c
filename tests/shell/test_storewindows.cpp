// The store's progress window and password prompt behind the store's interface.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "scriptedprompts.h"
#include "shell/modal.h"
#include "shell/progressform.h"
#include "shell/pwdform.h"
#include "shell/qtstoreui.h"
#include "shelltestsupport.h"
#include "store/storefile.h"

namespace {

// Each test puts its own QtStoreUi behind the store's interface and takes it away again before the
// base teardown, so the store is no longer pointing at this fixture's ui once the fixture ends.
class StoreWindowsTest : public AppFolderTest {
 protected:
  void SetUp() override {
    AppFolderTest::SetUp();
    SetStoreUi(&ui);
  }
  void TearDown() override {
    SetStoreUi(nullptr);
    AppFolderTest::TearDown();
  }
  QtStoreUi ui;
};

// Builds a scripted answer for one modal run: it types the text into the password prompt and
// clicks OK, or Cancel when ok is false, then returns the prompt's modal result; if the dialog is
// not a TFrmPwd, the test fails and the run is cancelled.
std::function<int(ModalDialog&)> Password(const std::string& typed, bool ok = true) {
  return [typed, ok](ModalDialog& m) {
    TFrmPwd* prompt = DialogOf<TFrmPwd>(m);
    EXPECT_NE(prompt, nullptr);
    if (!prompt) return kModalCancel;
    prompt->LabeledEdit1->setText(QString::fromStdString(typed));
    (ok ? prompt->btnOk : prompt->btnCancel)->click();
    return ModalResult(*prompt);
  };
}

// ProgressBegin creates the window hidden, and only ProgressShow makes it visible. Five steps
// against a maximum of 3 stop at 3. ProgressEnd drops the window, so a later step finds nothing
// current.
TEST_F(StoreWindowsTest, ProgressWindowLivesFromBeginToEnd) {
  EXPECT_EQ(ui.Progress(), nullptr);
  ui.ProgressBegin("正在读取数据：请稍候...", 3);
  TFrmProgress* progress = ui.Progress();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->windowTitle().toStdString(), "进度条");
  EXPECT_TRUE(progress->windowFlags() & Qt::Tool);
  EXPECT_TRUE(progress->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(progress->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(progress->isVisible());
  EXPECT_EQ(progress->Label1->text().toStdString(), "正在读取数据：请稍候...");
  EXPECT_EQ(progress->Gauge1->maximum(), 3);
  EXPECT_EQ(progress->Gauge1->value(), 0);
  ui.ProgressShow();
  EXPECT_TRUE(progress->isVisible());
  for (int i = 0; i < 5; ++i) ui.ProgressStep();
  EXPECT_EQ(progress->Gauge1->value(), 3);  // never past the maximum
  ui.ProgressLabel("正在关闭文件：请稍候...");
  EXPECT_EQ(progress->Label1->text().toStdString(), "正在关闭文件：请稍候...");
  ui.ProgressEnd();
  EXPECT_EQ(ui.Progress(), nullptr);
  ui.ProgressStep();  // nothing current: ignored
}

// A window made directly, without ProgressBegin, keeps its default label and starts at zero.
TEST_F(StoreWindowsTest, ANewProgressWindowStartsWithItsOwnText) {
  TFrmProgress progress;
  EXPECT_EQ(progress.Label1->text().toStdString(), "正在存盘");
  EXPECT_EQ(progress.Gauge1->value(), 0);
}

// A save of 50 records and the load back must each close any progress window they open.
TEST_F(StoreWindowsTest, SaveAndLoadLeaveNoProgressWindow) {
  TCodeList list;
  for (int i = 0; i < 50; ++i) list.AddOb(std::make_unique<TCodeOb>());
  ASSERT_TRUE(SaveFile(list, LibraryFile("甲"), kProgressMax, true));
  EXPECT_EQ(ui.Progress(), nullptr);
  TCodeList loaded;
  ASSERT_TRUE(LoadFile(loaded, LibraryFile("甲"), true));
  EXPECT_EQ(loaded.Count(), 50);
  EXPECT_EQ(ui.Progress(), nullptr);
}

TEST_F(StoreWindowsTest, PasswordPromptAsksThroughTheSeam) {
  TFrmPwd prompt;
  EXPECT_EQ(prompt.windowTitle().toStdString(), "密码验证");
  EXPECT_EQ(prompt.LabeledEdit1Label->text().toStdString(), "请输入密码：");
  EXPECT_EQ(prompt.LabeledEdit1->echoMode(), QLineEdit::Password);
  EXPECT_EQ(prompt.btnOk->text().toStdString(), "确定");
  EXPECT_EQ(prompt.btnCancel->text().toStdString(), "取消");

  ScriptedPrompts prompts;
  // The two scripted runs are used in order: the first prompt is answered with OK and the second
  // with Cancel.
  prompts.ExpectExec("TFrmPwd", Password(" pw "));
  prompts.ExpectExec("TFrmPwd", Password("pw", false));
  std::string typed;
  EXPECT_TRUE(ui.AskPassword(typed));
  // The text comes back exactly as typed, including its leading and trailing spaces.
  EXPECT_EQ(typed, " pw ");
  EXPECT_FALSE(ui.AskPassword(typed));
}

TEST_F(StoreWindowsTest, AProtectedFileOpensOnlyWithItsPassword) {
  TCodeList list;
  list.HeadPassword = "秘密";
  list.AddOb(std::make_unique<TCodeOb>());
  ASSERT_TRUE(SaveFile(list, LibraryFile("甲"), kProgressMax, false));
  ScriptedPrompts prompts;
  // The wrong password must bring the error message, and the list must stay empty.
  prompts.ExpectExec("TFrmPwd", Password("错"));
  prompts.ExpectMessage("密码错误！");
  TCodeList wrong;
  EXPECT_FALSE(LoadFile(wrong, LibraryFile("甲"), false));
  EXPECT_EQ(prompts.last().title, "Talvik软件");
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  EXPECT_EQ(wrong.Count(), 0);

  // The same scripted prompts carry on, and this time the right password loads the one record.
  prompts.ExpectExec("TFrmPwd", Password("秘密"));
  TCodeList right;
  EXPECT_TRUE(LoadFile(right, LibraryFile("甲"), false));
  EXPECT_EQ(right.Count(), 1);
}

}  // namespace
