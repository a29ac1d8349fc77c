#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>
#include <fstream>

#include "platform/fsops.h"
#include "platform/inifile.h"
#include "scriptedprompts.h"
#include "shell/modal.h"
#include "workspace/operateset.h"

namespace fs = std::filesystem;

namespace {

const char* const kSettings =
    "; settings of the document manager\n"
    "[Config]\n"
    "AutoSaveTime=7\n"
    "IsDelOrgNode=0\n"
    "\n"
    "[Other]\n"
    "Key=value\n";

std::string ReadText(const fs::path& path) {
  std::string bytes;
  ReadWholeFile(path.string(), bytes);
  return bytes;
}

// Answers the dialog: checks the value it shows, types a text, presses a button.
std::function<int(ModalDialog&)> SetTo(int shown, const QString& typed, bool ok) {
  return [=](ModalDialog& m) {
    TOperateSetFrm* frm = DialogOf<TOperateSetFrm>(m);
    EXPECT_NE(frm, nullptr);
    if (!frm) return kModalCancel;
    EXPECT_EQ(frm->edtSaveTime->value(), shown);
    frm->edtSaveTime->findChild<QLineEdit*>()->setText(typed);
    (ok ? frm->bbtnOk : frm->bbtn_Exit)->click();
    return ModalResult(*frm);
  };
}

class OperateSetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_backupsettings";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
  }
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           (std::string("operateset_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ini_ = (dir_ / "Pirel.ini").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  void WriteSettings(const std::string& text) { std::ofstream(ini_, std::ios::binary) << text; }
  fs::path dir_;
  std::string ini_;
};

TEST_F(OperateSetTest, WithoutSettingsFileNothingIsShown) {
  ScriptedPrompts prompts;  // any question would fail the test
  EXPECT_FALSE(EditOperateSet(ini_, "Config"));
  EXPECT_FALSE(fs::exists(ini_));
}

TEST_F(OperateSetTest, OkWritesTheIntervalAndKeepsTheOtherLines) {
  struct Case {
    QString typed;
    int written;
  };
  const Case cases[] = {{"10", 10}, {"0", 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    WriteSettings(kSettings);
    ScriptedPrompts prompts;
    prompts.ExpectExec("TOperateSetFrm", SetTo(7, c.typed, true));
    EXPECT_TRUE(EditOperateSet(ini_, "Config"));
    IniFile written;
    ASSERT_TRUE(written.Load(ini_));
    EXPECT_EQ(written.GetInt("Config", "AutoSaveTime", -1), c.written);
    EXPECT_EQ(written.GetInt("Config", "IsDelOrgNode", -1), 0);
    EXPECT_EQ(written.GetString("Other", "Key", ""), "value");
    EXPECT_NE(ReadText(ini_).find("; settings of the document manager"), std::string::npos) << ReadText(ini_);
  }
}

TEST_F(OperateSetTest, CancelChangesNothing) {
  WriteSettings(kSettings);
  ScriptedPrompts prompts;
  prompts.ExpectExec("TOperateSetFrm", SetTo(7, "10", false));
  EXPECT_FALSE(EditOperateSet(ini_, "Config"));
  EXPECT_EQ(ReadText(ini_), kSettings);
}

TEST_F(OperateSetTest, ShowsTheStoredValueWithinItsLimits) {
  struct Case {
    const char* file;
    int shown;
  };
  const Case cases[] = {
      {"[Config]\n", 0}, {"[Config]\nAutoSaveTime=abc\n", 0}, {"[Config]\nAutoSaveTime=-5\n", 0},
      {"[Config]\nAutoSaveTime=1500\n", 999}, {"[config]\nautosavetime=12\n", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteSettings(c.file);
    ScriptedPrompts prompts;
    prompts.ExpectExec("TOperateSetFrm", SetTo(c.shown, QString::number(c.shown), false));
    EXPECT_FALSE(EditOperateSet(ini_, "Config"));
  }
}

TEST_F(OperateSetTest, DialogLooksAsDescribed) {
  TOperateSetFrm frm;
  EXPECT_EQ(frm.windowTitle(), "信息库设置");
  EXPECT_EQ(frm.size(), QSize(316, 180));
  EXPECT_FALSE(frm.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(frm.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(frm.gbBak->title(), "信息库自动备份设置");
  EXPECT_EQ(frm.Label1->text(), "自动备份时间间隔：");
  EXPECT_EQ(frm.Label2->text(), "分钟");
  EXPECT_EQ(frm.Label3->text(), "注：设定为 0 分钟时，关闭自动保存功能！");
  EXPECT_EQ(frm.Label3->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(frm.edtSaveTime->minimum(), 0);
  EXPECT_EQ(frm.edtSaveTime->maximum(), 999);
  EXPECT_EQ(frm.edtSaveTime->value(), 0);
  EXPECT_EQ(frm.bbtnOk->text(), "确定");
  EXPECT_TRUE(frm.bbtnOk->isDefault());
  EXPECT_EQ(frm.bbtn_Exit->text(), "取消");
}

}  // namespace
