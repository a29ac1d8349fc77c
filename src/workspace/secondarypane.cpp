// The secondary library pane TvMB: opening and closing the secondary library, its
// instant help, and the copy of a node dragged from it onto MTV. The secondary
// library is only read: its records are copied, never changed.
#include <QPlainTextEdit>

#include "catalogue/fspicker.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "shell/modal.h"
#include "workspace/docfiles.h"
#include "workspace/helpfrm.h"
#include "workspace/nodecommands.h"
#include "workspace/workspacewindow.h"

namespace {

// Where the secondary library's document files lie.
std::string SecondaryFolder() { return App().AppDir + App().FsLibPath; }

// Gives a copied document its own id and a copy of its file in the open library;
// false when the file could not be copied (the record keeps the new id).
bool CopySecondaryDoc(TCodeOb& record) {
  tvrlist& root = *App().CurCodeList;
  const int32_t id = AllocDocId(root, OpenLibraryFolder(), record.Mc, record.NodeStyle);
  IncMaxId(root);
  const std::string from = DocFileName(SecondaryFolder(), record.Mc, record.ID, record.NodeStyle);
  const std::string to = DocFileName(OpenLibraryFolder(), record.Mc, id, record.NodeStyle);
  record.ID = id;
  return !from.empty() && !to.empty() && CopyFileReplace(from, to);
}

// Two paragraphs and an empty line between them.
const char* const kInstantHelp =
    "打开附属信息库后，可以直接拖拉附属信息库中的文件夹或者文档到主窗体的信息库中！（相当于复制功能）\n\n"
    "主窗体信息库中也可直接拖拉文件夹或者文档到所要放置的位置！（相当于剪切功能）";

}  // namespace

void TTxtFrm::N_OpenFSClick() {
  TFsGcFrm picker(this);
  if (ExecDialog(picker, "TFsGcFrm") != kModalOk) return;
  App().FsLibPath = std::string(kDataFolder) + "/" + App().FsLibName + "/";
  SetItemEnabled(N_CloseFS, true);
}

void TTxtFrm::N_CloseFSClick() {
  AppState& app = App();
  TvMB->Items().Clear();
  if (app.FsCodeList) {
    app.FsCodeList.reset();
    app.FsGcOb = nullptr;
  }
  SetItemEnabled(N_CloseFS, false);
}

void TTxtFrm::TvMBDblClick() {
  THelpFrm help;
  help.Mem->setPlainText(QString::fromUtf8(kInstantHelp));
  ExecDialog(help, "THelpFrm");
}

void TTxtFrm::DropFromSecondary(int x, int y) {
  AppState& app = App();
  TMyTreeNode* dragged = TvMB->Selected();
  if (!dragged || !app.CurCodeList) return;
  TMyTreeNode* target = MTV->GetNodeAt(x, y);
  if (!target) target = MTV->Items().GetFirstNode();
  if (IsDocumentNode(target)) target = target->Parent();
  tvrlist* list = target ? FolderChildList(target) : nullptr;
  if (!list) return;

  std::unique_ptr<TCodeOb> copy;
  if (dragged->Level() == 0) {
    // The secondary root arrives as one folder named after its library.
    copy = std::make_unique<TCodeOb>();
    copy->Mc = dragged->Text();
    copy->NodeStyle = DtFolder;
    copy->ChildList = std::make_unique<TCodeList>();
    if (app.FsCodeList)
      for (const TVrObPtr& ob : app.FsCodeList->Items()) copy->ChildList->AddOb(ob->CopySelf());
  } else {
    const TCodeOb* record = NodeRecord(dragged);
    if (!record) return;
    copy.reset(static_cast<TCodeOb*>(record->CopySelf().release()));
  }
  TCodeOb& added = *copy;
  list->AddOb(std::move(copy));
  if (added.IsDocument()) {
    if (!CopySecondaryDoc(added)) ShowMessage("拷贝文件出错！", "Talvik提示", MsgIcon::Error);
  } else {
    CopyFsDocs(added.ChildList.get());
  }
  RebuildTree();
}

void TTxtFrm::CopyFsDocs(tvrlist* list) {
  if (!list || !App().CurCodeList) return;
  for (const TVrObPtr& ob : list->Items()) {
    auto* record = dynamic_cast<TCodeOb*>(ob.get());
    if (!record) continue;
    if (record->IsDocument() && !CopySecondaryDoc(*record)) ShowMessage("拷贝文件出错！", kTitleMorv, MsgIcon::Error);
    CopyFsDocs(record->ChildList.get());
  }
}
