/*
 * Tests the password change window through the prompts seam. Each case stores a password text in
 * the catalogue's attribute object and calls ShowPasswordChange; a scripted Exec callback then
 * fills the three edits and presses a button, and the test checks the message shown and the stored
 * text. A successful change stores a verifier of the trimmed new password, and a blank-only one
 * clears the stored text. A refusal keeps the window open, moves the focus to the field at fault
 * and leaves the stored text as it was. App state is reset around every test, so no catalogue
 * carries over between them.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "cataloguecore/password.h"
#include "qtapp.h"
#include "scriptedprompts.h"
#include "shell/appstate.h"
#include "shell/modal.h"
#include "shell/modipwdform.h"
#include "shelltestsupport.h"

namespace {

// The three messages the window can raise; each case expects exactly one of them.
const char* const kWrongOld = "您的原始密码输入错误!请重新输入!";
const char* const kDiffer = "您两次输入的密码不同!请重新输入!";
const char* const kDone = "恭喜您!您的密码修改成功!";

// What is typed into the three edits: the old password, the new one and its confirmation.
struct Typed {
  std::string orig, fresh, sure;
};

// Sets the texts directly, so no key filter or typing event takes part.
void Fill(TModiPwdFrm& frm, const Typed& t) {
  frm.edtOrgPwd->setText(QString::fromStdString(t.orig));
  frm.edtNewPwd->setText(QString::fromStdString(t.fresh));
  frm.edtSureNewPwd->setText(QString::fromStdString(t.sure));
}

class PasswordChangeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureQtApp(); }
  // Every test starts from a catalogue with an empty stored password, which means no login.
  void SetUp() override {
    App().Reset();
    Store("");
  }
  void TearDown() override { App().Reset(); }
  // The catalogue with this stored password text.
  static void Store(const std::string& stored) { App().GcList = CatalogueStoring(stored); }
  // Returns a reference into the current catalogue, so it must be called again after Store
  // replaces GcList.
  static const std::string& Stored() { return App().GcList->List().GetAttOb()->PassWord; }

  // Runs the change window: types, presses OK, expects the success message.
  void ChangeTo(const Typed& t) {
    // The callback must return ModalResult of the dialog itself so that ShowPasswordChange sees
    // how OK ended it; the success message is expected after the Exec.
    ScriptedPrompts prompts;
    prompts
        .ExpectExec("TModiPwdFrm",
                    [&](ModalDialog& m) {
                      TModiPwdFrm* frm = DialogOf<TModiPwdFrm>(m);
                      Fill(*frm, t);
                      frm->bbtnOk->click();
                      return ModalResult(*frm);
                    })
        .ExpectMessage(kDone);
    ShowPasswordChange();
    EXPECT_EQ(prompts.asked().back().title, "Morv 提示");
  }
};

// The surrounding blanks of " 新pw " are dropped before the verifier is made, so "新pw" matches and
// " 新pw" does not; the stored text must contain the marker "$600000$".
TEST_F(PasswordChangeTest, NewPasswordIsStoredAsVerifierWithoutOuterBlanks) {
  ChangeTo({"", " 新pw ", " 新pw "});
  ASSERT_TRUE(IsPasswordVerifier(Stored()));
  EXPECT_NE(Stored().find("$600000$"), std::string::npos);
  EXPECT_TRUE(CheckPassword("新pw", Stored()));
  EXPECT_FALSE(CheckPassword(" 新pw", Stored())) << "the leading blank is not part of the password";

  // The old password is then checked against the verifier.
  ChangeTo({"新pw", "second", "second"});
  EXPECT_TRUE(CheckPassword("second", Stored()));
}

// "   " trims to nothing, which clears the stored text instead of storing a verifier of an empty
// password.
TEST_F(PasswordChangeTest, BlankOnlyNewPasswordRemovesTheLogin) {
  Store("plain");
  ChangeTo({"plain", "   ", "   "});
  EXPECT_EQ(Stored(), "");
}

TEST_F(PasswordChangeTest, RefusalsKeepTheWindowOpenAndChangeNothing) {
  struct Case {
    const char* stored;
    Typed typed;
    const char* message;
    const char* focus;  // the field that gets the focus
  };
  const Case cases[] = {
      {"", {"x", "a", "a"}, kWrongOld, "edtOrgPwd"},           // no password: only an empty old one matches
      {"plain", {"Plain", "a", "a"}, kWrongOld, "edtOrgPwd"},  // plain text compared byte for byte
      {"plain", {" plain", "a", "a"}, kWrongOld, "edtOrgPwd"},
      {"plain", {"plain", "a", "b"}, kDiffer, "edtNewPwd"},
      {"plain", {"plain", "a", "a "}, kDiffer, "edtNewPwd"},  // compared untrimmed
      {"", {"", "a", ""}, kDiffer, "edtNewPwd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " / " + c.typed.orig + " / " + c.typed.fresh + " / " + c.typed.sure);
    Store(c.stored);
    ScriptedPrompts prompts;
    prompts
        .ExpectExec("TModiPwdFrm",
                    [&](ModalDialog& m) {
                      TModiPwdFrm* frm = DialogOf<TModiPwdFrm>(m);
                      frm->show();
                      Fill(*frm, c.typed);
                      // The focus starts on the confirmation field, so the focus check below shows
                      // that the refusal moved it.
                      frm->edtSureNewPwd->setFocus();
                      frm->bbtnOk->click();
                      EXPECT_TRUE(frm->isVisible()) << "the window stays open";
                      EXPECT_EQ(frm->focusWidget()->objectName().toStdString(), c.focus);
                      EXPECT_EQ(frm->edtNewPwd->text().toStdString(), c.typed.fresh) << "the input stays";
                      // The window stays open after a refusal, so only the cancel button ends the
                      // Exec.
                      frm->bbtn_Exit->click();
                      return ModalResult(*frm);
                    })
        .ExpectMessage(c.message);
    ShowPasswordChange();
    // The stored text is compared as given, a plain password included, so no refusal may rewrite
    // it.
    EXPECT_EQ(Stored(), c.stored);
  }
}

TEST_F(PasswordChangeTest, CancelLeavesThePasswordUnchanged) {
  Store("plain");
  ScriptedPrompts prompts;
  prompts.ExpectExec("TModiPwdFrm", [](ModalDialog& m) {
    TModiPwdFrm* frm = DialogOf<TModiPwdFrm>(m);
    Fill(*frm, {"plain", "x", "x"});
    frm->bbtn_Exit->click();
    return ModalResult(*frm);
  });
  ShowPasswordChange();
  EXPECT_EQ(Stored(), "plain");
}

TEST_F(PasswordChangeTest, ChangeWindowHidesPasswordsAndShowsItsButtons) {
  TModiPwdFrm frm;
  EXPECT_EQ(frm.windowTitle(), "登陆密码修改");
  EXPECT_TRUE(frm.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(frm.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(frm.windowFlags() & Qt::WindowMaximizeButtonHint);
  for (QLineEdit* e : {frm.edtOrgPwd, frm.edtNewPwd, frm.edtSureNewPwd}) {
    EXPECT_EQ(e->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(e->hasFrame());
  }
  EXPECT_EQ(frm.Label1->text(), "若密码设置为空 , 登陆时将不出现该登陆窗体 !");
  EXPECT_EQ(frm.Label1->palette().color(QPalette::WindowText), QColor(0, 128, 0));
  EXPECT_EQ(frm.bbtnOk->text(), "OK");
  EXPECT_TRUE(frm.bbtnOk->isDefault());
  EXPECT_EQ(frm.bbtn_Exit->text(), "取消");
}

}  // namespace
