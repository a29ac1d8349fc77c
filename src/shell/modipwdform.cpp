/*
 * Builds the window for changing the login password and passes the three typed fields to
 * Catalogue::ChangePassword. The window never compares passwords itself: the catalogue's verdict
 * decides, and only Changed closes the window with kModalOk. Any other verdict keeps the window
 * open, with focus moved to the field that has to be typed again. ShowPasswordChange makes sure a
 * catalogue with an attribute object exists before the window is built.
 */
#include "shell/modipwdform.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/prompts.h"
#include "shell/appstate.h"
#include "shell/modal.h"

namespace {

// Builds one masked, frameless password field; the three fields differ only in their object name
// and accessible caption.
QLineEdit* PasswordEdit(QWidget* parent, const char* name, const char* caption) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setAccessibleName(caption);
  edit->setFrame(false);
  edit->setEchoMode(QLineEdit::Password);
  edit->setStyleSheet("lineedit-password-character: 42;");  // "*"
  return edit;
}

}  // namespace

TModiPwdFrm::TModiPwdFrm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("TModiPwdFrm");
  setWindowTitle("登陆密码修改");

  edtOrgPwd = PasswordEdit(this, "edtOrgPwd", "原密码");
  edtNewPwd = PasswordEdit(this, "edtNewPwd", "新密码");
  edtSureNewPwd = PasswordEdit(this, "edtSureNewPwd", "确认新密码");

  Label1 = new QLabel("若密码设置为空 , 登陆时将不出现该登陆窗体 !", this);
  Label1->setObjectName("Label1");
  QPalette green = Label1->palette();
  green.setColor(QPalette::WindowText, QColor(0, 128, 0));
  Label1->setPalette(green);

  bbtnOk = new QPushButton("OK", this);
  bbtnOk->setObjectName("bbtnOk");
  bbtnOk->setAccessibleName("OK");
  bbtnOk->setDefault(true);
  bbtn_Exit = new QPushButton("取消", this);
  bbtn_Exit->setObjectName("bbtn_Exit");
  bbtn_Exit->setAccessibleName("取消");
  bbtn_Exit->setAutoDefault(false);

  auto* form = new QFormLayout;
  form->addRow("原密码", edtOrgPwd);
  form->addRow("新密码", edtNewPwd);
  form->addRow("确认新密码", edtSureNewPwd);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(bbtnOk);
  buttons->addWidget(bbtn_Exit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(Label1);
  layout->addLayout(buttons);

  connect(bbtnOk, &QPushButton::clicked, this, &TModiPwdFrm::bbtnOkClick);
  connect(bbtn_Exit, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects as well
}

void TModiPwdFrm::bbtnOkClick() {
  // Passes the old, new and confirmation texts to the catalogue in that order; the dialog itself
  // does not look at them.
  switch (App().GcList->ChangePassword(edtOrgPwd->text().toStdString(), edtNewPwd->text().toStdString(),
                                       edtSureNewPwd->text().toStdString())) {
    case Catalogue::PasswordChange::Changed:
      ShowMessage("恭喜您!您的密码修改成功!", kTitleMorv);
      done(kModalOk);
      break;
    case Catalogue::PasswordChange::WrongOld:
      // Focus goes back to the old password so it can be typed again, and the window stays open.
      edtOrgPwd->setFocus();
      break;
    case Catalogue::PasswordChange::Differs:
      edtNewPwd->setFocus();
      break;
    // The window stays open with the fields as they were.
    case Catalogue::PasswordChange::NotMade:
      break;
  }
}

void ShowPasswordChange() {
  // A catalogue read again from a file without its attribute object has no login to change.
  if (!App().GcList || !App().GcList->List().GetAttOb()) return;
  // bbtnOkClick uses GcList without checking it, so it depends on this guard having passed; the
  // window's result is not used.
  TModiPwdFrm frm;
  ExecDialog(frm, "TModiPwdFrm");
}
