// The name rule: the key filter on plain and labeled edits, the whole-name test,
// and the name input dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "qtapp.h"
#include "scriptedprompts.h"
#include "shell/inputform.h"
#include "shell/labelededit.h"
#include "shell/modal.h"
#include "shell/namefilter.h"
#include "shelltestsupport.h"

namespace {

// The exact message every refused character must raise; each refusal case expects it once.
const char* const kRefusal = "该处不能输入 \\、/、:、*、?、<、>、| 等非法字符";

// Sends a single key press straight to the widget, with no window shown or focus needed. Plain
// characters travel in text with key 0, while Backspace and Return also pass their key code.
void Type(QWidget* target, const QString& text, int key = 0) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
}

// Only makes sure a QApplication exists before any widget of the suite is built.
class NameInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureQtApp(); }
};

// Any of the eight characters anywhere in the name makes it illegal. Dots, blanks, quotes, tabs,
// CJK text and the empty string do not.
TEST(HasIllegalChar, FindsTheEightCharactersAnywhere) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a:b", true},   {"|start", true}, {"end\\", true},     {"a/b", true},    {"*", true},
      {"what?", true}, {"<x>", true},    {"a.b.c", false},    {" a b ", false}, {"say \"x\"", false},
      {"甲乙", false}, {"", false},      {"tab\there", false}};
  for (const auto& [name, illegal] : cases) EXPECT_EQ(HasIllegalChar(name), illegal) << name;
  EXPECT_STREQ(IllegalChars, "\\/:*?<>|");
}

// The refused "/" makes the edit read-only and raises one message; the next key clears read-only
// and is taken, so "a", "/", "b" leaves "ab".
TEST_F(NameInputTest, TypingALetterASlashAndALetterKeepsTheLettersAndTellsOnce) {
  TInputFrm input;
  ScriptedPrompts prompts;
  prompts.ExpectMessage(kRefusal);
  Type(input.edtName, "a");
  Type(input.edtName, "/");
  EXPECT_TRUE(input.edtName->isReadOnly());
  Type(input.edtName, "b");
  EXPECT_EQ(input.edtName->text().toStdString(), "ab");
  EXPECT_FALSE(input.edtName->isReadOnly());
  EXPECT_EQ(prompts.last().title, "提示");
  EXPECT_EQ(prompts.last().buttons, MsgButtons::Ok);
}

// end(false) puts the caret after "ab" with nothing selected. After the refused "|", Backspace
// must delete at once and leave "a".
TEST_F(NameInputTest, BackspaceWorksAtOnceAfterARefusal) {
  TInputFrm input;
  input.edtName->setText("ab");
  input.edtName->end(false);
  ScriptedPrompts prompts;
  prompts.ExpectMessage(kRefusal);
  Type(input.edtName, "|");
  Type(input.edtName, "\b", Qt::Key_Backspace);
  EXPECT_EQ(input.edtName->text().toStdString(), "a");
}

TEST_F(NameInputTest, EveryIllegalCharacterIsRefusedOnALabeledEdit) {
  TLabeledEdit edit("名称：");
  for (const char* c : {"\\", "/", ":", "*", "?", "<", ">", "|"}) {
    // A fresh ScriptedPrompts for each character, so each one must raise the message exactly once.
    ScriptedPrompts prompts;
    prompts.ExpectMessage(kRefusal);
    // FilterNameKey returns true for refused keys as well as for allowed ones, so only the
    // read-only flag tells the two apart.
    EXPECT_TRUE(FilterNameKey(&edit, QChar(c[0])));
    EXPECT_TRUE(edit.Edit()->isReadOnly()) << c;
  }
  // No message is expected here, so an allowed key that asks anything fails the test.
  ScriptedPrompts prompts;
  for (QChar c : {QChar('"'), QChar('.'), QChar(0x7532)}) {
    EXPECT_TRUE(FilterNameKey(&edit, c));
    EXPECT_FALSE(edit.Edit()->isReadOnly());
  }
}

TEST_F(NameInputTest, InputDialogStartsEmptyWithOkDisabled) {
  TInputFrm input;
  EXPECT_EQ(input.windowTitle().toStdString(), "InputFrm");
  EXPECT_TRUE(input.edtName->text().isEmpty());
  EXPECT_FALSE(input.btnOK->isEnabled());
  EXPECT_EQ(input.btnOK->text().toStdString(), "确定(&O)");
  EXPECT_EQ(input.btnCancel->text().toStdString(), "取消(&C)");
}

// Only spaces count as blank: "   " keeps OK off, while a lone tab turns it on. The final "" after
// "甲" shows that OK turns off again.
TEST_F(NameInputTest, OkFollowsWhetherTheTextIsBlank) {
  TInputFrm input;
  const std::vector<std::pair<std::string, bool>> cases = {{"", false},  {"   ", false}, {"\t", true},
                                                           {" x", true}, {"甲", true},   {"", false}};
  for (const auto& [text, enabled] : cases) {
    input.edtName->setText(QString::fromStdString(text));
    EXPECT_EQ(input.btnOK->isEnabled(), enabled) << "\"" << text << "\"";
  }
}

TEST_F(NameInputTest, EnterMovesToOkAndOkAndCancelCloseTheDialog) {
  TInputFrm input;
  input.show();
  input.edtName->setFocus();
  ScriptedPrompts prompts;
  // With OK disabled, Return leaves the focus in the edit. Once there is text, Return moves the
  // focus to OK and leaves the text unchanged.
  Type(input.edtName, "\r", Qt::Key_Return);  // OK disabled: stays in the edit
  EXPECT_EQ(input.focusWidget(), input.edtName);
  input.edtName->setText("甲");
  Type(input.edtName, "\r", Qt::Key_Return);
  EXPECT_EQ(input.focusWidget(), input.btnOK);
  EXPECT_EQ(input.edtName->text().toStdString(), "甲");
  input.btnOK->click();
  EXPECT_EQ(ModalResult(input), kModalOk);
  input.btnCancel->click();
  EXPECT_EQ(ModalResult(input), kModalCancel);
}

// ExecDialog runs the dialog through the seam under the given name. DialogOf yields the dialog
// only when asked for its own type and nullptr for any other type, here QLabel.
TEST_F(NameInputTest, TheSeamRunsTheDialogByItsName) {
  TInputFrm input;
  ScriptedPrompts prompts;
  prompts.ExpectExec("TInputFrm", [](ModalDialog& m) {
    TInputFrm* frm = DialogOf<TInputFrm>(m);
    EXPECT_NE(frm, nullptr);
    EXPECT_EQ(DialogOf<QLabel>(m), nullptr);
    return kModalOk;
  });
  EXPECT_EQ(ExecDialog(input, "TInputFrm"), kModalOk);
}

}  // namespace
