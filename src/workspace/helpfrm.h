// The instant help window of the secondary pane: a read-only memo, filled and
// shown by its opener.
#pragma once

#include <QDialog>

class QPlainTextEdit;

class THelpFrm : public QDialog {
  Q_OBJECT
 public:
  explicit THelpFrm(QWidget* parent = nullptr);
  QPlainTextEdit* Mem;
};
