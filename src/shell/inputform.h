// The single-line name input dialog. The caller sets the caption, the label and
// the text, runs it modally and reads edtName after OK.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TInputFrm : public QDialog {
  Q_OBJECT
 public:
  explicit TInputFrm(QWidget* parent = nullptr);

  QLabel* lbl;
  QLineEdit* edtName;
  QPushButton* btnOK;      // "确定(&O)": closes with OK; enabled while the text is not blank
  QPushButton* btnCancel;  // "取消(&C)", also Esc: closes with Cancel

  void FormActivate();
  void edtNameChange();
  // Returns true when the key is used up here (Enter moves the focus to OK).
  bool edtNameKeyPress(QChar key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
};
