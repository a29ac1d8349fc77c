/*
 * Shows the start-up password window and checks what is typed against the catalogue. TLogonFrm
 * only collects the text and closes with kModalOk or kLogonExit; LoginAtStart runs it through
 * ExecDialog, reads and clears the field, and lets Catalogue::CheckLogin decide. A wrong answer
 * sets ActivateMode to Login and shows a fresh window, and how many wrong answers come before
 * Refused is decided inside CheckLogin.
 */
#include "shell/logonform.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/prompts.h"
#include "shell/appstate.h"
#include "shell/modal.h"

// Without a frame there is no title bar or close box, so only the two buttons and Enter end the
// window.
TLogonFrm::TLogonFrm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("TLogonFrm");
  setAccessibleName("请输入密码：");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0, 128, 0));
  setPalette(pal);

  lblPwd = new QLabel("请输入密码：", this);
  lblPwd->setObjectName("lblPwd");
  QPalette white = lblPwd->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  lblPwd->setPalette(white);

  edtPwd = new QLineEdit(this);
  edtPwd->setObjectName("edtPwd");
  edtPwd->setAccessibleName("请输入密码：");
  edtPwd->setFrame(false);
  edtPwd->setEchoMode(QLineEdit::Password);
  edtPwd->setStyleSheet("lineedit-password-character: 42;");  // "*"
  lblPwd->setBuddy(edtPwd);

  bbtnOk = new QPushButton("确定", this);
  bbtnOk->setObjectName("bbtnOk");
  bbtnOk->setAccessibleName("确定");
  // Enter presses this button; the exit button below is not auto-default, so focusing it does not
  // take Enter over.
  bbtnOk->setDefault(true);
  bbtn_Exit = new QPushButton("退出", this);
  bbtn_Exit->setObjectName("bbtn_Exit");
  bbtn_Exit->setAccessibleName("退出");
  bbtn_Exit->setAutoDefault(false);

  auto* row = new QHBoxLayout;
  row->addWidget(lblPwd);
  row->addWidget(edtPwd, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(bbtnOk);
  buttons->addWidget(bbtn_Exit);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->addLayout(row);
  layout->addLayout(buttons);
  setFixedSize(340, 110);

  // The button does not check the password: it closes the window, and LoginAtStart checks the text
  // afterwards.
  connect(bbtnOk, &QPushButton::clicked, this, [this] { done(kModalOk); });
  connect(bbtn_Exit, &QPushButton::clicked, this, [this] { done(kLogonExit); });
  edtPwd->setFocus();
}

void TLogonFrm::keyPressEvent(QKeyEvent* event) {
  // The window has no way to be dismissed but its two buttons.
  if (event->key() == Qt::Key_Escape) {
    // Accepting the key keeps QDialog::keyPressEvent from rejecting the window; every other key,
    // Enter included, goes on to the base class.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

LoginOutcome LoginAtStart() {
  AppState& app = App();
  // With no catalogue, or a catalogue without a login, no window is shown at all.
  if (!app.GcList || !app.GcList->HasLogin()) return LoginOutcome::Closed;
  for (;;) {
    // A new window each round starts with an empty field and a fresh result.
    TLogonFrm frm;
    const int result = ExecDialog(frm, "TLogonFrm");
    if (result == kLogonExit) return LoginOutcome::EndApplication;
    // Any other result, such as a rejected window mapped to kModalCancel, ends the login without a
    // verdict.
    if (result != kModalOk) return LoginOutcome::Closed;

    const std::string typed = frm.edtPwd->text().toStdString();
    // The typed password is cleared from the field as soon as it has been read.
    frm.edtPwd->clear();
    switch (app.GcList->CheckLogin(typed)) {
      case Catalogue::Login::Passed:
        app.ActivateMode = Activation::ShowWorkspace;
        return LoginOutcome::Passed;
      case Catalogue::Login::Refused:
        return LoginOutcome::EndApplication;
      case Catalogue::Login::Wrong:
        // The loop then shows the window again.
        app.ActivateMode = Activation::Login;
        break;
    }
  }
}
