// Copy and paste inside the open library. The clipboard (CopyCodeOb, CopyLibPath)
// is process-wide and outlives the window; a paste is a true copy: new ids handed
// out top-down and a copy of every document file.
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "shell/nodecopy.h"
#include "workspace/docfiles.h"
#include "workspace/nodecommands.h"
#include "workspace/workspacewindow.h"

namespace {

// Where the clipboard's document files lie.
std::string ClipboardFolder() { return App().AppDir + App().CopyLibPath; }

}  // namespace

void TTxtFrm::N_CopyClick() {
  TMyTreeNode* selected = SelectedNode();
  if (!selected) return;
  if (selected->Level() == 0) {
    ShowMessage("对不起!根目录不允许复制!", kTitleMorv);
    return;
  }
  TVrObPtr copy = CopyNodeOb(selected);
  if (!copy) return;
  AppState& app = App();
  app.CopyLibPath = std::string(kDataFolder) + "/" + LibraryName() + "/";
  app.CopyCodeOb = std::move(copy);
  SetItemEnabled(N_Paste, true);
}

void TTxtFrm::N_PasteClick() {
  TMyTreeNode* target = SelectedNode();
  if (!target) {
    ShowMessage("请选择要粘贴的文件夹！!", kTitleMorv);
    return;
  }
  AppState& app = App();
  const auto* clip = dynamic_cast<const TCodeOb*>(app.CopyCodeOb.get());
  if (!clip || !app.CurCodeList) return;
  TVrObPtr fresh = clip->CopySelf();
  auto* copy = static_cast<TCodeOb*>(fresh.get());
  const TCodeOb* targetRecord = NodeRecord(target);
  if (target->Level() == 0) {
    app.CurCodeList->AddOb(std::move(fresh));
  } else if (targetRecord && targetRecord->IsDocument()) {
    tvrlist* list = ParentList(target);
    if (!list) return;
    list->InsertOb(target->Index(), std::move(fresh));
  } else {
    tvrlist* list = FolderChildList(target);
    if (!list) return;
    list->AddOb(std::move(fresh));
  }
  if (copy->IsDocument()) {
    tvrlist& root = *app.CurCodeList;
    const int32_t id = AllocDocId(root, OpenLibraryFolder(), copy->Mc, copy->NodeStyle);
    IncMaxId(root);
    copy->ID = id;
    // A single document's copy that fails is not told; the record stays without file.
    const std::string from = DocFileName(ClipboardFolder(), copy->Mc, clip->ID, copy->NodeStyle);
    const std::string to = DocFileName(OpenLibraryFolder(), copy->Mc, id, copy->NodeStyle);
    if (!from.empty() && !to.empty()) CopyFileReplace(from, to);
  } else {
    CopyPasteFiles(copy->ChildList.get());
  }
  RebuildTree();
}

void TTxtFrm::CopyPasteFiles(tvrlist* list) {
  AppState& app = App();
  if (!list || !app.CurCodeList) return;
  tvrlist& root = *app.CurCodeList;
  if (GetMaxId(root) == 0) IncMaxId(root);
  for (const TVrObPtr& ob : list->Items()) {
    auto* record = dynamic_cast<TCodeOb*>(ob.get());
    if (!record) continue;
    if (record->IsDocument()) {
      const int32_t id = AllocDocId(root, OpenLibraryFolder(), record->Mc, record->NodeStyle);
      IncMaxId(root);
      const std::string from = DocFileName(ClipboardFolder(), record->Mc, record->ID, record->NodeStyle);
      const std::string to = DocFileName(OpenLibraryFolder(), record->Mc, id, record->NodeStyle);
      if (from.empty() || to.empty() || !CopyFileReplace(from, to))
        ShowMessage("拷贝文件出错！", kTitleMorv, MsgIcon::Error);
      record->ID = id;
    }
    CopyPasteFiles(record->ChildList.get());
  }
}
