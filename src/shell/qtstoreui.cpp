/*
 * Gives the store its progress and password windows. The progress methods share one window, which
 * exists from ProgressBegin to ProgressEnd and is ignored outside that span. The password prompt
 * is run modally through ExecDialog.
 */
#include "shell/qtstoreui.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include "platform/prompts.h"
#include "shell/modal.h"
#include "shell/progressform.h"
#include "shell/pwdform.h"

QtStoreUi::QtStoreUi() = default;
QtStoreUi::~QtStoreUi() = default;

void QtStoreUi::ProgressBegin(const std::string& label, int maximum) {
  // A new begin replaces, and so destroys, any window left from an earlier operation.
  progress_ = std::make_unique<TFrmProgress>();
  // A maximum of zero or less becomes 1, because a range of 0 to 0 would turn the bar into Qt's
  // busy indicator.
  progress_->Gauge1->setRange(0, maximum > 0 ? maximum : 1);
  progress_->Gauge1->setValue(0);
  progress_->SetLabel(QString::fromStdString(label));
}

void QtStoreUi::ProgressLabel(const std::string& label) {
  if (progress_) progress_->SetLabel(QString::fromStdString(label));
}

void QtStoreUi::ProgressShow() {
  if (progress_) progress_->ShowCentred();
}

void QtStoreUi::ProgressStep() {
  if (progress_) progress_->Step();
}

void QtStoreUi::ProgressEnd() { progress_.reset(); }

bool QtStoreUi::AskPassword(std::string& typed) {
  TFrmPwd prompt;
  // On cancel, typed is left untouched and false tells the store no password was given.
  if (ExecDialog(prompt, "TFrmPwd") != kModalOk) return false;
  typed = prompt.LabeledEdit1->text().toStdString();
  return true;
}

void QtStoreUi::WrongPassword() { ShowMessage("密码错误！", "Talvik软件", MsgIcon::Error); }
