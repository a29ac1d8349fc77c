// Copy and paste inside the open library. The clipboard (App().Copied) is
// process-wide and outlives the window; a paste is a true copy made by the core
// (library/transfer.h).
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
  const TCodeOb* targetRecord = NodeRecord(target);
  // Onto a document: before it; onto a folder or the root: last inside it.
  const bool beforeTarget = target->Level() > 0 && targetRecord && targetRecord->IsDocument();
  tvrlist* list = beforeTarget ? ParentList(target) : FolderChildList(target);
  if (!list) return;
  RebuildTree(Paste(*Lib(), clip, *list, beforeTarget ? target->Index() : -1));
}
