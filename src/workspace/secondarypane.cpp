// The secondary library pane TvMB: opening and closing the secondary library, its
// instant help, and the copy of a node dragged from it onto MTV. The secondary
// library is only read: its records are copied, never changed.
#include <QPlainTextEdit>
#include <QStackedWidget>

#include "library/changes.h"
#include "library/transfer.h"
#include "platform/prompts.h"
#include "shell/modal.h"
#include "workspace/documentpane.h"
#include "workspace/fspicker.h"
#include "workspace/helpfrm.h"
#include "workspace/workspacewindow.h"

namespace {

// Two paragraphs and an empty line between them.
const char* const kInstantHelp =
    "打开附属信息库后，可以直接拖拉附属信息库中的文件夹或者文档到主窗体的信息库中！（相当于复制功能）\n\n"
    "主窗体信息库中也可直接拖拉文件夹或者文档到所要放置的位置！（相当于剪切功能）";

}  // namespace

void TTxtFrm::N_OpenFSClick() {
  TFsGcFrm picker(this);
  if (ExecDialog(picker, "TFsGcFrm") != kModalOk) return;
  SetItemEnabled("N_CloseFS", true);
}

void TTxtFrm::N_CloseFSClick() {
  ShowSecondaryLibrary(nullptr);
  SetItemEnabled("N_CloseFS", false);
}

void TTxtFrm::ShowSecondaryLibrary(std::unique_ptr<Library> lib) {
  // The tree's nodes point into the library that is released here.
  TvMB->Items().Clear();
  FsLib = std::move(lib);
  if (FsLib) BuildTree(&FsLib->Records(), TvMB, FsLib->Name());
  // The secondary library takes the pane's place while it is open.
  RightPane->setCurrentWidget(FsLib ? static_cast<QWidget*>(TvMB) : DocPane);
  ShowPane(SelectedNode());
}

void TTxtFrm::TvMBDblClick() {
  THelpFrm help;
  help.Mem->setPlainText(QString::fromUtf8(kInstantHelp));
  ExecDialog(help, "THelpFrm");
}

void TTxtFrm::DropFromSecondary(int x, int y) {
  TMyTreeNode* dragged = TvMB->Selected();
  if (!dragged || !Lib() || !FsLib) return;
  TMyTreeNode* target = MTV->GetNodeAt(x, y);
  const std::optional<Place> place =
      PlaceOntoNode(target ? target : MTV->Items().GetFirstNode(), OntoDocument::LastInItsFolder);
  if (!place) return;
  // The secondary root arrives as one folder named after its library.
  const TCodeOb* node = dragged->Level() == 0 ? nullptr : NodeRecord(dragged);
  if (dragged->Level() > 0 && !node) return;
  ShowRecord(CopyFromLibrary(*Lib(), *FsLib, node, ChildrenOf(*Lib(), place->folder)));
}
