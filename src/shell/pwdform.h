// The password prompt of a store file whose header carries a password.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmPwd : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmPwd(QWidget* parent = nullptr);

  QLabel* LabeledEdit1Label;
  QLineEdit* LabeledEdit1;  // typed characters shown as "*"
  QPushButton* btnOk;       // "确定": closes with OK
  QPushButton* btnCancel;   // "取消": closes with Cancel
};
