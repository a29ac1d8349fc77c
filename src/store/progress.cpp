#include "store/progress.h"

#include "store/storefile.h"

namespace {

StoreUi* ui = nullptr;

struct Current {
  bool exists = false;
  int position = 0;
  int maximum = 0;
};
Current current;

}  // namespace

void SetStoreUi(StoreUi* storeUi) { ui = storeUi; }

StoreUi* GetStoreUi() { return ui; }

void StoreProgress::Begin(const std::string& label, int maximum) {
  End();
  current = {true, 0, maximum};
  active_ = true;
  if (ui) ui->ProgressBegin(label, maximum);
}

void StoreProgress::Label(const std::string& label) {
  if (active_ && ui) ui->ProgressLabel(label);
}

void StoreProgress::Show() {
  if (active_ && ui) ui->ProgressShow();
}

void StoreProgress::End() {
  if (!active_) return;
  active_ = false;
  current = {};
  if (ui) ui->ProgressEnd();
}

void AdvanceStoreProgress() {
  if (!current.exists || current.position >= current.maximum) return;
  ++current.position;
  if (ui) ui->ProgressStep();
}
