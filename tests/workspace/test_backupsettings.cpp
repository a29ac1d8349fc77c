/*
 * These tests cover the settings dialog TOperateSetFrm, opened through EditOperateSet(ini path,
 * section) without a screen: ScriptedPrompts answers the dialog's exec with a handler. The
 * handlers SetTo and ThenOk read or change the widgets and then press a button. Each test then
 * rereads the file through IniFile or ReadWorkspaceSettings to check what was kept. The second
 * fixture covers the workspace window, whose LoadConfig turns the same keys into the TimerBak
 * interval and DelOrgMode. TimerBakTimer then writes a backup of the open library.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <climits>
#include <filesystem>
#include <fstream>

#include "library/backup.h"
#include "library/ocr.h"
#include "platform/fsops.h"
#include "platform/inifile.h"
#include "scriptedprompts.h"
#include "shell/modal.h"
#include "workspace/operateset.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

namespace fs = std::filesystem;

namespace {

// Besides the keys the dialog edits, this holds a comment line and an unrelated section, so the
// tests can check that a save keeps them. AutoSaveTime=7 is the value the dialog is expected to
// show.
const char* const kSettings =
    "; settings of the document manager\n"
    "[Config]\n"
    "AutoSaveTime=7\n"
    "IsDelOrgNode=0\n"
    "\n"
    "[Other]\n"
    "Key=value\n";

// A failed read is only an EXPECT failure, so the test goes on with whatever text comes back.
std::string ReadText(const fs::path& path) {
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(path.string(), bytes)) << path;
  return bytes;
}

// Answers the dialog: checks the value it shows, types a text, presses a button.
std::function<int(ModalDialog&)> SetTo(int shown, const QString& typed, bool ok) {
  // The lambda copies shown, typed and ok because it runs later, inside EditOperateSet's exec,
  // after SetTo has returned.
  return [=](ModalDialog& m) {
    TOperateSetFrm* frm = DialogOf<TOperateSetFrm>(m);
    EXPECT_NE(frm, nullptr);
    // If the dialog is not a TOperateSetFrm, the handler reports a cancel rather than use a null
    // pointer.
    if (!frm) return kModalCancel;
    EXPECT_EQ(frm->edtSaveTime->value(), shown);
    // The text goes into the spin box's own line edit, as a user would type it, instead of through
    // setValue. This lets the empty text "" be tried, which the cases expect to be saved as 0.
    frm->edtSaveTime->findChild<QLineEdit*>()->setText(typed);
    (ok ? frm->bbtnOk : frm->bbtn_Exit)->click();
    // The result depends on which button closed the dialog, and EditOperateSet acts on it.
    return ModalResult(*frm);
  };
}

// Answers the dialog: does what act does to it, then presses OK.
std::function<int(ModalDialog&)> ThenOk(std::function<void(TOperateSetFrm&)> act) {
  // act is copied into the lambda, which outlives this call.
  return [act](ModalDialog& m) {
    TOperateSetFrm* frm = DialogOf<TOperateSetFrm>(m);
    EXPECT_NE(frm, nullptr);
    // A wrong dialog type counts as a cancel, and act is never called.
    if (!frm) return kModalCancel;
    act(*frm);
    frm->bbtnOk->click();
    return ModalResult(*frm);
  };
}

// Each test gets a fresh temporary folder. tmp_ is declared before dir_ and ini_, so it is built
// first, which their initializers need. The file at ini_ exists only after WriteSettings.
class OperateSetTest : public ::testing::Test {
 protected:
  // The dialogs are widgets, so a QApplication must exist before any is built.
  void SetUp() override { EnsureQtApp(); }
  void WriteSettings(const std::string& text) { WriteFile(ini_, text); }
  TempDir tmp_;
  fs::path dir_ = tmp_.dir();
  std::string ini_ = tmp_.Path("Pirel.ini");
};

// With no settings file, EditOperateSet returns false and neither opens the dialog nor creates the
// file.
TEST_F(OperateSetTest, WithoutSettingsFileNothingIsShown) {
  // No exec is expected, so any dialog shown would count as an error.
  ScriptedPrompts prompts;  // any question would fail the test
  EXPECT_FALSE(EditOperateSet(ini_, "Config"));
  EXPECT_FALSE(fs::exists(ini_));
}

TEST_F(OperateSetTest, OkWritesTheIntervalAndKeepsTheOtherLines) {
  struct Case {
    QString typed;
    int written;
  };
  // "10" is saved as 10 and "0" as 0, and an empty field is also saved as 0.
  const Case cases[] = {{"10", 10}, {"0", 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // The file is rewritten in each pass, so every case starts from AutoSaveTime=7.
    WriteSettings(kSettings);
    ScriptedPrompts prompts;
    prompts.ExpectExec("TOperateSetFrm", SetTo(7, c.typed, true));
    EXPECT_TRUE(EditOperateSet(ini_, "Config"));
    IniFile written;
    ASSERT_TRUE(written.Load(ini_));
    EXPECT_EQ(written.GetInt("Config", "AutoSaveTime", -1), c.written);
    // The untouched key, the other section and the leading comment line must all survive the
    // rewrite.
    EXPECT_EQ(written.GetInt("Config", "IsDelOrgNode", -1), 0);
    EXPECT_EQ(written.GetString("Other", "Key", ""), "value");
    EXPECT_NE(ReadText(ini_).find("; settings of the document manager"), std::string::npos) << ReadText(ini_);
  }
}

// Cancel makes EditOperateSet return false and leaves the file byte for byte as it was.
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
  // A missing key or a non-number shows 0. A negative value is raised to the minimum, 0, and 1500
  // is lowered to the maximum, 999. The lowercase section and key are still found, so 12 is shown.
  const Case cases[] = {
      {"[Config]\n", 0},
      {"[Config]\nAutoSaveTime=abc\n", 0},
      {"[Config]\nAutoSaveTime=-5\n", 0},
      {"[Config]\nAutoSaveTime=1500\n", 999},
      {"[config]\nautosavetime=12\n", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteSettings(c.file);
    ScriptedPrompts prompts;
    // The shown value is typed back and the dialog cancelled, so only the display is checked and
    // the file is never rewritten.
    prompts.ExpectExec("TOperateSetFrm", SetTo(c.shown, QString::number(c.shown), false));
    EXPECT_FALSE(EditOperateSet(ini_, "Config"));
  }
}

// The dialog is built directly, without EditOperateSet, so these are its defaults before any file
// is read.
TEST_F(OperateSetTest, DialogShowsItsCaptionsLimitsAndButtons) {
  TOperateSetFrm frm;
  EXPECT_EQ(frm.windowTitle(), "信息库设置");
  EXPECT_EQ(frm.size(), QSize(316, 400));
  EXPECT_FALSE(frm.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(frm.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(frm.gbBak->title(), "信息库自动备份设置");
  EXPECT_EQ(frm.Label1->text(), "自动备份时间间隔：");
  EXPECT_EQ(frm.Label2->text(), "分钟");
  EXPECT_EQ(frm.Label3->text(), "注：设定为 0 分钟时，关闭自动保存功能！");
  EXPECT_EQ(frm.Label3->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(frm.edtSaveTime->minimum(), 0);
  EXPECT_EQ(frm.edtSaveTime->maximum(), 999);
  // The starting value matches the spin box minimum of 0; by the red note, 0 means no automatic
  // saving.
  EXPECT_EQ(frm.edtSaveTime->value(), 0);
  EXPECT_EQ(frm.bbtnOk->text(), "确定");
  EXPECT_TRUE(frm.bbtnOk->isDefault());
  EXPECT_EQ(frm.bbtn_Exit->text(), "取消");
  EXPECT_EQ(frm.gbDocFormat->title(), "新建文档格式");
  EXPECT_TRUE(frm.rbOffice97->isChecked());
  EXPECT_FALSE(frm.rbOpenXml->isChecked());
  EXPECT_EQ(frm.gbVersions->title(), "历史版本");
  EXPECT_EQ(frm.lblVersionCap->text(), "历史版本最多占用：");
  EXPECT_EQ(frm.edtVersionCap->text(), "与文档一样多");
}

TEST_F(OperateSetTest, TheSpaceOfTheHistoryIsShownAndKept) {
  struct Case {
    const char* file;
    QString shown;
    int chosen;
    long long read;  // as the workspace reads it
  };
  // A missing or negative VersionCapMB shows the same text as the default, "与文档一样多", while 2048
  // shows "2048 MB". Whatever value is chosen, even 0, is what ReadWorkspaceSettings returns
  // afterwards.
  const Case cases[] = {
      {"[Config]\n", "与文档一样多", 500, 500},
      {"[Config]\nVersionCapMB=2048\n", "2048 MB", 0, 0},
      {"[Config]\nVersionCapMB=-3\n", "与文档一样多", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteSettings(c.file);
    ScriptedPrompts prompts;
    // Capturing c by reference is fine here, because the handler runs within this iteration,
    // during EditOperateSet.
    prompts.ExpectExec("TOperateSetFrm", ThenOk([&c](TOperateSetFrm& frm) {
                         EXPECT_EQ(frm.edtVersionCap->text(), c.shown);
                         frm.edtVersionCap->setValue(c.chosen);
                       }));
    EXPECT_TRUE(EditOperateSet(ini_, "Config"));
    EXPECT_EQ(ReadWorkspaceSettings(ini_).versionCapMb, c.read);
  }
}

TEST_F(OperateSetTest, TheFormatOfNewDocumentsIsShownAndKept) {
  struct Case {
    const char* file;
    bool shownOpenXml;
    bool chooseOpenXml;
    int written;
  };
  // A missing or unreadable NewDocFormat selects Office 97, and 1 selects Open XML. The saved
  // value is 1 for Open XML and 0 for Office 97.
  const Case cases[] = {
      {"[Config]\nAutoSaveTime=7\n", false, true, 1},
      {"[Config]\nNewDocFormat=1\n", true, false, 0},
      {"[Config]\nNewDocFormat=1\n", true, true, 1},
      {"[Config]\nNewDocFormat=x\n", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteSettings(c.file);
    ScriptedPrompts prompts;
    prompts.ExpectExec("TOperateSetFrm", ThenOk([&c](TOperateSetFrm& frm) {
                         EXPECT_EQ(frm.rbOpenXml->isChecked(), c.shownOpenXml);
                         // The two radio buttons always show opposite states.
                         EXPECT_EQ(frm.rbOffice97->isChecked(), !c.shownOpenXml);
                         (c.chooseOpenXml ? frm.rbOpenXml : frm.rbOffice97)->click();
                       }));
    EXPECT_TRUE(EditOperateSet(ini_, "Config"));
    IniFile written;
    ASSERT_TRUE(written.Load(ini_));
    EXPECT_EQ(written.GetInt("Config", "NewDocFormat", -1), c.written);
    EXPECT_EQ(ReadWorkspaceSettings(ini_).openXmlDocuments, c.chooseOpenXml);
  }
}

TEST_F(OperateSetTest, TheReadingOfScansIsShownAndKept) {
  // The check box is only offered when tesseract is installed, so without it the test is skipped.
  if (!OcrInstalled()) GTEST_SKIP() << "tesseract is not installed: the choice is not offered";
  struct Case {
    const char* file;
    bool shown;
    bool chosen;
  };
  // A missing OcrScans key counts as on, 0 as off and 1 as on.
  const Case cases[] = {
      {"[Config]\nAutoSaveTime=7\n", true, false},  // on unless switched off
      {"[Config]\nOcrScans=0\n", false, true},
      {"[Config]\nOcrScans=1\n", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteSettings(c.file);
    // The workspace reads the file before the dialog is shown, so both are checked to agree on the
    // stored value.
    EXPECT_EQ(ReadWorkspaceSettings(ini_).ocrScans, c.shown);
    ScriptedPrompts prompts;
    prompts.ExpectExec("TOperateSetFrm", ThenOk([&c](TOperateSetFrm& frm) {
                         EXPECT_TRUE(frm.cbOcrScans->isEnabled());
                         EXPECT_EQ(frm.cbOcrScans->text().toStdString(), "识别图片和扫描件中的文字");
                         EXPECT_EQ(frm.cbOcrScans->isChecked(), c.shown);
                         frm.cbOcrScans->setChecked(c.chosen);
                       }));
    EXPECT_TRUE(EditOperateSet(ini_, "Config"));
    IniFile written;
    ASSERT_TRUE(written.Load(ini_));
    // The choice is saved as the integer 1 or 0.
    EXPECT_EQ(written.GetInt("Config", "OcrScans", -1), c.chosen ? 1 : 0);
    EXPECT_EQ(ReadWorkspaceSettings(ini_).ocrScans, c.chosen);
  }
}

// ---------------------------------------------------------------- the workspace's timer

class LoadConfigTest : public WorkspaceTest {
 protected:
  void WriteSettings(const char* text) {
    // A null text writes nothing, which leaves the workspace with no settings file.
    if (text) WriteFile(SettingsFile(), text);
  }
};

TEST_F(LoadConfigTest, TimerRunsOnlyForAPositiveInterval) {
  struct Case {
    const char* file;  // null: no settings file
    bool active;
    int interval;
    int delOrg;
  };
  // Minutes become milliseconds: 5 gives 5 × 60 × 1000 = 300000. 40000 minutes is 2400000000 ms,
  // which is more than INT_MAX (2147483647), so the interval is capped at INT_MAX. An interval of
  // 0, a negative one or a missing one leaves the timer stopped. IsDelOrgNode gives DelOrgMode as
  // written and is 1 when missing.
  const Case cases[] = {
      {nullptr, false, 0, 1},
      {"[Config]\n", false, 0, 1},
      {"[Config]\nAutoSaveTime=0\nIsDelOrgNode=1\n", false, 0, 1},
      {"[Config]\nAutoSaveTime=-5\nIsDelOrgNode=0\n", false, 0, 0},
      {"[Config]\nAutoSaveTime=5\n", true, 300000, 1},
      {"[Config]\nAutoSaveTime=40000\n", true, INT_MAX, 1},  // beyond the timer: its largest interval
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(no file)");
    // The file is removed first, so the no-file case does not see the previous case's settings.
    std::filesystem::remove(SettingsFile());
    WriteSettings(c.file);
    OpenWindow();  // FormCreate reads the settings
    EXPECT_EQ(frm->findChild<QTimer*>("TimerBak")->isActive(), c.active);
    // A stopped timer's interval is not part of the rule, so it is only checked when the timer is
    // running.
    if (c.active) {
      EXPECT_EQ(frm->findChild<QTimer*>("TimerBak")->interval(), c.interval);
    }
    EXPECT_EQ(frm->DelOrgMode(), c.delOrg);
    // The window is closed so the next case builds a new one that rereads the settings.
    CloseWindow();
  }
}

TEST_F(LoadConfigTest, OkInTheSettingsDialogRestartsTheTimerCancelChangesNothing) {
  WriteSettings("[Config]\nAutoSaveTime=5\n");
  OpenWindow();
  {
    ScriptedPrompts prompts;
    prompts.ExpectExec("TOperateSetFrm", SetTo(5, "7", false));
    EXPECT_FALSE(EditOperateSet(SettingsFile(), "Config"));
    // After a cancel, the interval from opening, 5 minutes = 300000 ms, is still in force.
    EXPECT_EQ(frm->findChild<QTimer*>("TimerBak")->interval(), 300000);
  }
  ScriptedPrompts prompts;
  prompts.ExpectExec("TOperateSetFrm", SetTo(5, "10", true));
  ASSERT_TRUE(EditOperateSet(SettingsFile(), "Config"));
  // EditOperateSet only writes the file. The window uses the new value after LoadConfig is called.
  frm->LoadConfig();
  EXPECT_TRUE(frm->findChild<QTimer*>("TimerBak")->isActive());
  // 10 minutes gives 600000 ms. A remaining time above 590000 shows the timer was restarted, not
  // left to run on from its old start.
  EXPECT_EQ(frm->findChild<QTimer*>("TimerBak")->interval(), 600000);
  EXPECT_GT(frm->findChild<QTimer*>("TimerBak")->remainingTime(), 590000) << "the count starts afresh";

  ScriptedPrompts off;
  off.ExpectExec("TOperateSetFrm", SetTo(10, "0", true));
  ASSERT_TRUE(EditOperateSet(SettingsFile(), "Config"));
  frm->LoadConfig();
  EXPECT_FALSE(frm->findChild<QTimer*>("TimerBak")->isActive()) << "0 turns the backup off";
}

TEST_F(LoadConfigTest, TimerEventBacksUpTheOpenLibrary) {
  AddDoc(Root(), "合同", DtDoc, 1);
  OpenWindow();
  // The timer's handler is called directly, so the test does not wait for the interval.
  frm->TimerBakTimer();
  // The backup is named after the library with "bak" appended, under kTimedBackupFolder in the
  // program folder. It consists of a .xxk file and a folder of document files named caption_id.
  const std::string backup = AppDir() + kTimedBackupFolder + "/" + LibName() + "bak";
  EXPECT_TRUE(FileExists(backup + ".xxk"));
  EXPECT_EQ(ReadFile(backup + "/合同_1.doc"), "合同 content");
}

TEST_F(LoadConfigTest, TimerEventWithoutAnOpenLibraryWritesNothing) {
  // Clearing CurLib leaves no library open, so the handler must not even create the backup folder.
  App().CurLib.reset();
  OpenWindow();
  frm->TimerBakTimer();
  EXPECT_FALSE(std::filesystem::exists(AppDir() + kTimedBackupFolder));
}

}  // namespace
