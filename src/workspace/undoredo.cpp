// Undo and redo of the open library's steps (library/history.h). The tree follows
// the records as the step's changes are made again or reverted (treefollower.h); the
// record the step was about is shown.
#include "workspace/workspacewindow.h"

void TTxtFrm::N_UndoClick() {
  if (Lib() && Lib()->Steps().CanUndo()) ShowRecord(Lib()->Steps().Undo(*Lib()));
}

void TTxtFrm::N_RedoClick() {
  if (Lib() && Lib()->Steps().CanRedo()) ShowRecord(Lib()->Steps().Redo(*Lib()));
}

void TTxtFrm::ShowHistory() {
  History* steps = Lib() ? &Lib()->Steps() : nullptr;
  const auto show = [this](const char* item, const char* verb, bool can, const std::string& step) {
    SetItemEnabled(item, can);
    SetItemCaption(item, can ? std::string(verb) + " " + step : verb);
  };
  show("N_Undo", "撤销", steps && steps->CanUndo(), steps ? steps->UndoCaption() : "");
  show("N_Redo", "重做", steps && steps->CanRedo(), steps ? steps->RedoCaption() : "");
}
