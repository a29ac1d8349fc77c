// The program's own Qt dialogs as the prompts seam sees them. Every modal window
// is run through GetPrompts().Exec, so a test can answer it without an event loop:
//
//   TNewGcFrm dlg;                              // build the dialog as usual
//   if (ExecDialog(dlg, "TNewGcFrm") == kModalOk) ...
//
// and in a test's script:
//
//   prompts.ExpectExec("TNewGcFrm", [](ModalDialog& m) {
//     auto* dlg = DialogOf<TNewGcFrm>(m);      // the real dialog object
//     dlg->GcMcLedt->setText("甲");
//     dlg->bbtnOk->click();                    // runs the handler, calls done()
//     return ModalResult(*dlg);
//   });
//
// Dialogs end with done(kModalOk), done(kModalCancel) or any other code of their
// own; the close box and Esc (QDialog::Rejected) count as kModalCancel.
#pragma once

#include <QDialog>
#include <string>

#include "platform/prompts.h"

class QtModalDialog : public ModalDialog {
 public:
  QtModalDialog(QDialog& dialog, std::string name) : dialog_(dialog), name_(std::move(name)) {}
  std::string DialogName() const override { return name_; }
  int RunModal() override;  // QDialog::exec, result mapped as above
  QDialog& Dialog() const { return dialog_; }

 private:
  QDialog& dialog_;
  std::string name_;
};

// The dialog's result as the seam reports it (Rejected becomes kModalCancel).
int ModalResult(const QDialog& dialog);

// Shows the dialog modally through the prompts seam and returns its result.
int ExecDialog(QDialog& dialog, const std::string& name);

// The real dialog behind a seam request, or null when the request is for another kind.
template <class D>
D* DialogOf(ModalDialog& request) {
  auto* qt = dynamic_cast<QtModalDialog*>(&request);
  return qt ? dynamic_cast<D*>(&qt->Dialog()) : nullptr;
}
