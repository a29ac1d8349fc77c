// The login at start-up: the login window TLogonFrm with three attempts.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

enum class LoginOutcome {
  Passed,          // right password (a stored plain password is now a verifier)
  Closed,          // the window closed some other way: nothing further
  EndApplication,  // "退出" or the third wrong answer: the program ends, nothing is written
};

// Asks for the catalogue's login password (Catalogue::CheckLogin) until it is right,
// the window is closed, or the attempts are used up; without a login nothing is asked. A right answer sets
// ActivateMode to ShowWorkspace; the caller then opens the ledger, or ends the program on
// EndApplication.
LoginOutcome LoginAtStart();

// Result code of TLogonFrm when "退出" was pressed.
inline constexpr int kLogonExit = 3;

// Borderless green window asking for the password, centred on the screen (it has
// no parent); Enter presses "确定".
class TLogonFrm : public QDialog {
  Q_OBJECT

 public:
  explicit TLogonFrm(QWidget* parent = nullptr);

  QLabel* lblPwd;
  QLineEdit* edtPwd;
  QPushButton* bbtnOk;
  QPushButton* bbtn_Exit;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
