// Keeps the library tree in step with the records of the library it shows. The
// library tells the follower of every change of its records (RecordListener in
// library.h): those of a command, of its undo or redo, of a restore from the bin or
// a repair. The follower adds, removes, moves and renames the nodes bound to them,
// so that no command mirrors its changes in the tree by hand. Only nodes made so far
// are touched: a record put into a folder whose children are still deferred is only
// counted (treenodes.h).
#pragma once

#include "library/library.h"

class TMyTreeView;
class TTxtFrm;

class TreeFollower : public RecordListener {
 public:
  // Nodes are made and bound as the window makes them (TTxtFrm::AddRecordNode).
  TreeFollower(TTxtFrm& window, TMyTreeView& tree) : window_(window), tree_(tree) {}

  void Inserted(tvrlist& list, int index, TVrOb& record) override;
  void Removed(tvrlist& list, int index, TVrOb& record) override;
  void Moved(tvrlist& list, int from, int to) override;
  void Changed(TCodeOb& record) override;

 private:
  TTxtFrm& window_;
  TMyTreeView& tree_;
};
