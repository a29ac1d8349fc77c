// Undo and redo of the open library's steps (library/history.h). The tree is built
// anew after each: a step may touch any folder.
#include "workspace/workspacewindow.h"

void TTxtFrm::N_UndoClick() {
  if (Lib() && Lib()->Steps().CanUndo()) RebuildTree(Lib()->Steps().Undo(*Lib()));
}

void TTxtFrm::N_RedoClick() {
  if (Lib() && Lib()->Steps().CanRedo()) RebuildTree(Lib()->Steps().Redo(*Lib()));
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
