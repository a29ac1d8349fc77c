// A single-line edit with its label on the left, as one control.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

class TLabeledEdit : public QWidget {
  Q_OBJECT
 public:
  TLabeledEdit(const QString& label, QWidget* parent = nullptr);

  QLabel* EditLabel() const { return label_; }
  QLineEdit* Edit() const { return edit_; }
  QString text() const;
  void setText(const QString& text);

 private:
  QLabel* label_;
  QLineEdit* edit_;
};
