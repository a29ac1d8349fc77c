/*
 * Drives LoginAtStart through scripted login windows: each Answer handler types into the password
 * field and presses a button, while ScriptedPrompts checks that the windows and messages come in
 * the expected order. Store puts a catalogue with a given stored password into App() and resets
 * its attempts, and SetUp and TearDown reset App() so every case starts fresh. The cases cover the
 * three-strike end, a pass after failures, the exit button against a system close, a plain stored
 * password upgraded to a verifier that survives a save and reload, malformed verifiers, keys in
 * the password field and the window's look.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "cataloguecore/password.h"
#include "platform/fsops.h"
#include "qtapp.h"
#include "scriptedprompts.h"
#include "shell/appstate.h"
#include "shell/logonform.h"
#include "shell/modal.h"
#include "shelltestsupport.h"
#include "store/storefile.h"
#include "testfiles.h"

namespace {

// The message after a wrong answer, and the one that takes its place after the third wrong answer
// in a row.
const char* const kWrong = "您输入的密码错误！请重新输入";
const char* const kThird = "您输入的密码已经连续三次错误！软件将强制退出！";

// A verifier of "pw" made once with few rounds, so the cases stay quick.
const std::string& PwVerifier() {
  // Compared against Att().PassWord in several cases to show that a stored verifier is left
  // exactly as it was.
  static const std::string v = *MakePasswordVerifier("pw", 1000);
  return v;
}

// The handler of one login window: types the text and presses the button.
std::function<int(ModalDialog&)> Answer(const std::string& typed, bool exitButton = false) {
  // typed and exitButton are captured by value since the handler runs later, inside LoginAtStart.
  // A window of another type fails the check and cancels instead of using a null form, and the
  // result is read after the click so it is the one the button set.
  return [typed, exitButton](ModalDialog& m) {
    TLogonFrm* frm = DialogOf<TLogonFrm>(m);
    EXPECT_NE(frm, nullptr);
    if (!frm) return kModalCancel;
    frm->edtPwd->setText(QString::fromStdString(typed));
    (exitButton ? frm->bbtn_Exit : frm->bbtnOk)->click();
    return ModalResult(*frm);
  };
}

class LoginTest : public ::testing::Test {
 protected:
  // Runs once for the suite: a Qt application has to exist before any window, and the record
  // classes before a catalogue is built.
  static void SetUpTestSuite() {
    EnsureQtApp();
    RegisterRecordClasses();
  }
  void SetUp() override {
    // Store("") gives each case a catalogue from the start; cases that need a password store
    // again.
    App().Reset();
    Store("");
  }
  void TearDown() override { App().Reset(); }
  // The catalogue with this stored password text, its attempts counted from the first.
  void Store(const std::string& stored) {
    // The catalogue is rebuilt in the temporary folder and its attempts reset, so Att().Count
    // begins at 1: after two wrong answers and a right one it reads 3, and an exit or a system
    // close leaves it at 1.
    App().GcList = CatalogueStoring(stored, AppFolder{dir_.Root()});
    App().GcList->ResetLoginAttempts();
  }
  const TGcAttOb& Att() { return *App().GcList->List().GetAttOb(); }

 private:
  TempDir dir_;
};

// Case and surrounding spaces count: "PW" and "pw " fail just like "a", and the third failure ends
// the run with the stored verifier unchanged and the mode still Login.
TEST_F(LoginTest, ThreeWrongAnswersEndTheRun) {
  Store(PwVerifier());
  ScriptedPrompts prompts;
  prompts.ExpectExec("TLogonFrm", Answer("a"))
      .ExpectMessage(kWrong)
      .ExpectExec("TLogonFrm", Answer("PW"))
      .ExpectMessage(kWrong)
      .ExpectExec("TLogonFrm", Answer("pw "))
      .ExpectMessage(kThird);
  EXPECT_EQ(LoginAtStart(), LoginOutcome::EndApplication);
  EXPECT_EQ(App().ActivateMode, Activation::Login);
  EXPECT_EQ(Att().PassWord, PwVerifier());
  // Every message shown, whichever its text, uses the same title, no icon and a lone Ok button.
  for (const auto& asked : prompts.asked()) {
    if (asked.kind != "message") continue;
    EXPECT_EQ(asked.title, "Morv 提示");
    EXPECT_EQ(asked.icon, MsgIcon::None);
    EXPECT_EQ(asked.buttons, MsgButtons::Ok);
  }
}

TEST_F(LoginTest, TwoWrongAnswersThenTheRightOnePass) {
  Store(PwVerifier());
  ScriptedPrompts prompts;
  prompts.ExpectExec("TLogonFrm", Answer(""))
      .ExpectMessage(kWrong)
      .ExpectExec("TLogonFrm", Answer(" pw"))
      .ExpectMessage(kWrong)
      .ExpectExec("TLogonFrm", Answer("pw"));
  EXPECT_EQ(LoginAtStart(), LoginOutcome::Passed);
  EXPECT_EQ(App().ActivateMode, Activation::ShowWorkspace);
  EXPECT_EQ(Att().Count, 3);
  EXPECT_EQ(Att().PassWord, PwVerifier()) << "a stored verifier is kept as it is";
}

TEST_F(LoginTest, ExitButtonEndsAtOnceAndOtherClosesEndNothing) {
  Store(PwVerifier());
  {
    ScriptedPrompts prompts;
    // The exit button ends the run at once, with no message scripted after it.
    prompts.ExpectExec("TLogonFrm", Answer("pw", /*exitButton=*/true));
    EXPECT_EQ(LoginAtStart(), LoginOutcome::EndApplication);
  }
  {
    // Closed by the system: no check, no message, and the next activation asks again.
    ScriptedPrompts prompts;
    prompts.ExpectExec("TLogonFrm", [](ModalDialog& m) {
      TLogonFrm* frm = DialogOf<TLogonFrm>(m);
      frm->reject();
      return ModalResult(*frm);
    });
    EXPECT_EQ(LoginAtStart(), LoginOutcome::Closed);
  }
  EXPECT_EQ(App().ActivateMode, Activation::Login);
  // Neither way of leaving counts as a wrong answer, so the counter stays at its first value and
  // the mode at Login.
  EXPECT_EQ(Att().Count, 1);
}

TEST_F(LoginTest, StoredPlainPasswordMatchesAndIsReplacedByAVerifier) {
  // A plain stored password is matched exactly: the answer with a lower-case p is refused and the
  // exact text passes.
  Store("旧 Pass");
  {
    ScriptedPrompts prompts;
    prompts.ExpectExec("TLogonFrm", Answer("旧 pass")).ExpectMessage(kWrong).ExpectExec("TLogonFrm", Answer("旧 Pass"));
    EXPECT_EQ(LoginAtStart(), LoginOutcome::Passed);
  }
  // After a pass the plain text is replaced by a verifier that no longer holds it but still checks
  // the same answer.
  ASSERT_TRUE(IsPasswordVerifier(Att().PassWord));
  EXPECT_EQ(Att().PassWord.find("旧"), std::string::npos);
  EXPECT_TRUE(CheckPassword("旧 Pass", Att().PassWord));

  // The catalogue written afterwards holds the verifier, and it logs in next time.
  const AppFolder& folders = App().GcList->Folders();
  // The data folder is made first so Save has a place to write the catalogue file.
  ASSERT_TRUE(CreateFolder(folders.DataDir()));
  {
    // Save runs with scripted prompts in place and none expected.
    ScriptedPrompts prompts;
    ASSERT_TRUE(App().GcList->Save());
  }
  TGcList reread;
  ASSERT_TRUE(LoadFile(reread, folders.CatalogueFile(), false));
  ASSERT_NE(reread.GetAttOb(), nullptr);
  EXPECT_EQ(reread.GetAttOb()->PassWord, Att().PassWord);
}

TEST_F(LoginTest, MalformedStoredVerifierNeverLetsAnyoneIn) {
  // Each malformed stored text rejects every answer, even the stored text typed back, so it is
  // never taken as a plain password and never replaced by a verifier.
  for (const std::string stored : {"$pbkdf2-sha256$0$c2FsdA$Eg.2z/z4syxD5yJSVsT4N6hlSMkszDVICAWYfLcL4Xs",
                                   "$pbkdf2-sha256$", "$pbkdf2-sha256$1$c2Fsd*$x"}) {
    SCOPED_TRACE(stored);
    Store(stored);
    ScriptedPrompts prompts;
    prompts.ExpectExec("TLogonFrm", Answer("password"))
        .ExpectMessage(kWrong)
        .ExpectExec("TLogonFrm", Answer(stored))
        .ExpectMessage(kWrong)
        .ExpectExec("TLogonFrm", Answer(""))
        .ExpectMessage(kThird);
    EXPECT_EQ(LoginAtStart(), LoginOutcome::EndApplication);
    EXPECT_EQ(Att().PassWord, stored);
  }
}

TEST_F(LoginTest, EnterInThePasswordFieldPressesOk) {
  Store(PwVerifier());
  ScriptedPrompts prompts;
  prompts.ExpectExec("TLogonFrm", [](ModalDialog& m) {
    TLogonFrm* frm = DialogOf<TLogonFrm>(m);
    // The window is shown so isVisible reflects what the keys do: Escape leaves it open, and
    // Return presses the default Ok, which accepts and hides it.
    frm->show();
    frm->edtPwd->setText("pw");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(frm->edtPwd, &escape);
    EXPECT_TRUE(frm->isVisible()) << "Esc does not dismiss the login window";
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(frm->edtPwd, &enter);
    EXPECT_FALSE(frm->isVisible());
    return ModalResult(*frm);
  });
  EXPECT_EQ(LoginAtStart(), LoginOutcome::Passed);
}

TEST_F(LoginTest, LoginWindowIsFramelessGreenAndHidesThePassword) {
  // Built on its own, without LoginAtStart, so only its look, echo mode and default button are
  // checked.
  TLogonFrm frm;
  EXPECT_TRUE(frm.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(frm.lblPwd->text(), "请输入密码：");
  EXPECT_EQ(frm.lblPwd->palette().color(QPalette::WindowText), QColor(Qt::white));
  EXPECT_EQ(frm.palette().color(QPalette::Window), QColor(0, 128, 0));
  EXPECT_EQ(frm.edtPwd->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(frm.edtPwd->hasFrame());
  EXPECT_EQ(frm.bbtnOk->text(), "确定");
  EXPECT_TRUE(frm.bbtnOk->isDefault());
  EXPECT_EQ(frm.bbtn_Exit->text(), "退出");
  EXPECT_EQ(frm.parent(), nullptr) << "no owner: Qt centres it on the screen";
}

}  // namespace
