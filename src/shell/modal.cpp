/*
 * Runs the program's Qt dialogs through the prompts seam, turning QDialog::Rejected into
 * kModalCancel.
 */
#include "shell/modal.h"

int ModalResult(const QDialog& dialog) { return dialog.result() == QDialog::Rejected ? kModalCancel : dialog.result(); }

int QtModalDialog::RunModal() {
  // Starting as Rejected means a window closed without done() reports kModalCancel.
  dialog_.setResult(QDialog::Rejected);
  dialog_.exec();
  return ModalResult(dialog_);
}

int ExecDialog(QDialog& dialog, const std::string& name) {
  QtModalDialog request(dialog, name);
  return GetPrompts().Exec(request);
}
