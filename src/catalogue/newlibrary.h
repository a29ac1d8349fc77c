// The new library dialog: asks for a name and creates the library (catalogue entry
// at the top, empty library file, document folder). It never opens the library.
#pragma once

#include <QDialog>

class QPushButton;
class TLabeledEdit;

class TNewGcFrm : public QDialog {
  Q_OBJECT
 public:
  explicit TNewGcFrm(QWidget* parent = nullptr);

  TLabeledEdit* GcMcLedt;   // "信息库名称：", initially "新建信息库"
  QPushButton* bbtnOk;      // "确定", default button
  QPushButton* bbtnCancel;  // "取消", also Esc

  void GcMcLedtChange();
  void bbtnOkClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
