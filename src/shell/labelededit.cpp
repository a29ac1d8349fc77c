/*
 * Pairs a label with a line edit in one widget: the label is the edit's buddy and its accessible
 * name, and focus given to the widget goes to the edit.
 */
#include "shell/labelededit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TLabeledEdit::TLabeledEdit(const QString& label, QWidget* parent) : QWidget(parent) {
  label_ = new QLabel(label, this);
  edit_ = new QLineEdit(this);
  edit_->setAccessibleName(label);
  label_->setBuddy(edit_);
  setFocusProxy(edit_);
  auto* layout = new QHBoxLayout(this);
  // No margins, so the pair lines up with the other controls in the parent layout.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(label_);
  layout->addWidget(edit_, 1);
}

QString TLabeledEdit::text() const { return edit_->text(); }

void TLabeledEdit::setText(const QString& text) { edit_->setText(text); }
