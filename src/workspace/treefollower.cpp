/*
 * Mirrors each change to the library's record lists in the tree's nodes. Each callback finds the
 * node bound to the changed list or record and ignores the change when there is none. A folder
 * whose children already exist as nodes has them added, deleted, moved or renamed. A folder whose
 * children are still deferred only has its deferred count adjusted.
 */
#include "workspace/treefollower.h"

#include "workspace/workspacewindow.h"

void TreeFollower::Inserted(tvrlist& list, int index, TVrOb& record) {
  TMyTreeNode* parent = tree_.Items().NodeOfList(&list);
  if (!parent) return;
  if (parent->DeferredCount() > 0)
    parent->CountDeferredChild(1);
  else
    window_.AddRecordNode(&tree_, parent, index, record);
}

void TreeFollower::Removed(tvrlist& list, int index, TVrOb&) {
  TMyTreeNode* parent = tree_.Items().NodeOfList(&list);
  if (!parent) return;
  if (parent->DeferredCount() > 0)
    parent->CountDeferredChild(-1);
  else if (TMyTreeNode* node = parent->Item(index))
    node->Delete();
}

void TreeFollower::Moved(tvrlist& list, int from, int to) {
  TMyTreeNode* parent = tree_.Items().NodeOfList(&list);
  if (parent && parent->DeferredCount() == 0) tree_.Items().MoveChild(parent, from, to);
}

void TreeFollower::Changed(TCodeOb& record) {
  TMyTreeNode* node = tree_.Items().NodeOfRecord(&record);
  if (!node) return;
  node->SetText(record.Mc);
  window_.BindNode(*node, record);
}
