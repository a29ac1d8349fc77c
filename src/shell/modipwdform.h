// The login password change window TModiPwdFrm.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// mmPwdSetClick: shows the change window modally and releases it afterwards.
void ShowPasswordChange();

// Centred on the screen (no parent). Old password, new password twice; "OK" changes the catalogue's password in
// memory (Catalogue::ChangePassword; the catalogue file gets it when it is next written).
class TModiPwdFrm : public QDialog {
  Q_OBJECT

 public:
  explicit TModiPwdFrm(QWidget* parent = nullptr);

  QLineEdit* edtOrgPwd;
  QLineEdit* edtNewPwd;
  QLineEdit* edtSureNewPwd;
  QLabel* Label1;
  QPushButton* bbtnOk;
  QPushButton* bbtn_Exit;

  void bbtnOkClick();
};
