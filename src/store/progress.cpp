/*
 * Holds the store UI and each thread's current progress indicator. SetStoreUi sets one UI for the
 * whole process, and ThreadStoreUi puts its own UI in place for the constructing thread, bringing
 * back the one it replaced when destroyed, so these scopes nest. StoreProgress::Begin ends its own
 * earlier run and resets the thread's counter, and AdvanceStoreProgress steps that counter.
 */
#include "store/progress.h"

#include "store/storefile.h"

namespace {

StoreUi* ui = nullptr;
// A thread that reads files apart from the program's windows answers for itself.
thread_local StoreUi* threadUi = nullptr;

struct Current {
  bool exists = false;
  int position = 0;
  int maximum = 0;
};
// Each thread's store operation has its own.
thread_local Current current;

}  // namespace

void SetStoreUi(StoreUi* storeUi) { ui = storeUi; }

StoreUi* GetStoreUi() { return threadUi ? threadUi : ui; }

ThreadStoreUi::ThreadStoreUi(StoreUi* storeUi) : before_(threadUi) { threadUi = storeUi; }

ThreadStoreUi::~ThreadStoreUi() { threadUi = before_; }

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
  // With maximum 3, a fourth call leaves position at 3 and sends no step to the UI.
  if (!current.exists || current.position >= current.maximum) return;
  ++current.position;
  if (ui) ui->ProgressStep();
}
