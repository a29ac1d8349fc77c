// Drops onto the library tree MTV: a node of MTV itself (a move, or with
// IsDelOrgNode other than 1 onto a folder, a second record of the same node), a
// node of the secondary tree (a copy with new ids and files, secondarypane.cpp),
// and files from a file manager (imported as "导入文档(新增)" does).
#include <set>

#include "library/changes.h"
#include "library/transfer.h"
#include "platform/prompts.h"
#include "workspace/workspacewindow.h"

namespace {

bool IsInside(const TMyTreeNode* node, const TMyTreeNode* ancestor) {
  for (const TMyTreeNode* p = node->Parent(); p; p = p->Parent())
    if (p == ancestor) return true;
  return false;
}

}  // namespace

// Nothing is dropped into a read-only library.
bool TTxtFrm::MTVDragOver(TMyTreeView*, int, int) { return !ReadOnlyLibrary(); }

void TTxtFrm::MTVDragDrop(TMyTreeView* source, int x, int y) {
  if (ReadOnlyLibrary()) return;
  if (source == TvMB) {
    DropFromSecondary(x, y);
    return;
  }
  if (source != MTV || !Lib()) return;
  try {
    TMyTreeNode* dragged = MTV->Selected();
    if (!dragged) return;
    if (dragged->Level() == 0) {
      ShowMessage("跟节点不允许操作", kTitleMorv);
      return;
    }
    TMyTreeNode* target = MTV->GetNodeAt(x, y);
    if (!target || target == dragged) return;
    if (IsInside(target, dragged)) {
      ShowMessage("目录不能拖动到自己的子目录下 !\r\r请重新选择拖动位置 !", kTitleMorv);
      return;
    }
    tvrlist* from = ParentList(dragged);
    const std::optional<Place> place = PlaceOntoNode(target, OntoDocument::Before);
    if (!from || !NodeRecord(dragged) || !place) return;
    tvrlist& to = ChildrenOf(*Lib(), place->folder);
    // Onto a document: always a move, to just before it.
    const bool ontoDocument = place->at >= 0;
    ShowRecord(MoveByDrop(*Lib(), *from, dragged->Index(), to, ontoDocument ? to.ObAt(place->at) : nullptr,
                          !ontoDocument && delOrgMode_ != 1));
  } catch (const std::exception&) {
    ShowMessage("拖放位置发生异常,请重新选择拖放位置", kTitleMorv);
  }
}

void TTxtFrm::MTVDropFiles(const std::vector<std::string>& files, int x, int y) {
  if (ReadOnlyLibrary()) return;
  TMyTreeNode* at = MTV->GetNodeAt(x, y);
  if (!at) at = MTV->Items().GetFirstNode();
  std::set<std::string> seen;
  for (const std::string& file : files)
    if (seen.insert(file).second) ImportOnto(at, file);
}
