// Copy and paste inside the open library. The clipboard (App().Copied) is
// process-wide and outlives the window; a paste is a true copy made by the core
// (library/transfer.h).
#include "library/changes.h"
#include "library/transfer.h"
#include "platform/prompts.h"
#include "workspace/workspacewindow.h"

void TTxtFrm::N_CopyClick() {
  TMyTreeNode* selected = SelectedNode();
  if (!selected) return;
  if (selected->Level() == 0) {
    ShowMessage("对不起!根目录不允许复制!", kTitleMorv);
    return;
  }
  const TCodeOb* record = NodeRecord(selected);
  if (!record || !Lib()) return;
  CopyToClipboard(App().Copied, *Lib(), *record);
  SetItemEnabled("N_Paste", true);
}

void TTxtFrm::N_PasteClick() {
  TMyTreeNode* target = SelectedNode();
  if (!target) {
    ShowMessage("请选择要粘贴的文件夹！!", kTitleMorv);
    return;
  }
  const Clipboard& clip = App().Copied;
  if (!clip.Node() || !Lib()) return;
  const std::optional<Place> place = PlaceOntoNode(target, OntoDocument::Before);
  if (!place) return;
  ShowRecord(Paste(*Lib(), clip, ChildrenOf(*Lib(), place->folder), place->at));
}
