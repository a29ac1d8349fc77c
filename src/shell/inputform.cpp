/*
 * Builds the name input dialog and passes every character typed in the edit through FilterNameKey.
 * OK is enabled only while the text is not blank after TrimBlanks. Enter from the edit moves the
 * focus to OK rather than closing the dialog. Each time the dialog is shown, the edit takes the
 * label's text as its accessible name and gets the focus, so the caller must set the label before
 * showing it.
 */
#include "shell/inputform.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/prompts.h"
#include "platform/text.h"
#include "shell/namefilter.h"

TInputFrm::TInputFrm(QWidget* parent) : QDialog(parent) {
  setObjectName("InputFrm");
  setWindowTitle("InputFrm");
  lbl = new QLabel(this);
  lbl->setObjectName("lbl");
  edtName = new QLineEdit(this);
  edtName->setObjectName("edtName");
  lbl->setBuddy(edtName);
  btnOK = new QPushButton("确定(&O)", this);
  btnOK->setObjectName("btnOK");
  btnCancel = new QPushButton("取消(&C)", this);
  btnCancel->setObjectName("btnCancel");
  // Enter in the edit moves to OK and a second Enter presses it, so no button is
  // pressed by Enter from the edit.
  btnOK->setAutoDefault(true);
  btnCancel->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbl);
  layout->addWidget(edtName);
  layout->addLayout(buttons);
  setFixedSize(340, 120);

  connect(edtName, &QLineEdit::textChanged, this, [this] { edtNameChange(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { done(kModalOk); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(kModalCancel); });
  edtName->installEventFilter(this);
  edtName->clear();
  // OK starts disabled because the edit starts empty.
  btnOK->setEnabled(false);
}

void TInputFrm::FormActivate() { edtName->setFocus(); }

// Blanks alone keep OK disabled, as with a name of only spaces.
void TInputFrm::edtNameChange() { btnOK->setEnabled(!TrimBlanks(edtName->text().toStdString()).empty()); }

bool TInputFrm::edtNameKeyPress(QChar key) {
  FilterNameKey(edtName, key);
  // Only a carriage return is used up here; every other key reaches the edit.
  if (key != QChar('\r')) return false;
  // With OK disabled, Enter is still used up and does nothing.
  if (btnOK->isEnabled()) btnOK->setFocus();
  return true;
}

bool TInputFrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtName && event->type() == QEvent::KeyPress) {
    const QChar key = TypedChar(static_cast<QKeyEvent*>(event));
    // Key presses that yield no character pass on untouched.
    if (!key.isNull()) return edtNameKeyPress(key);
  }
  return QDialog::eventFilter(watched, event);
}

void TInputFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  edtName->setAccessibleName(lbl->text());
  FormActivate();
}
