// The tree control of the workspace (TMyTreeView): a QTreeView showing a
// TMyTreeNodes collection through TMyTreeModel. It adds to the plain view what the
// workspace rests on: the node collection with its bindings, the selected node,
// GetNodeAt, the two full expansion commands, a right click that leaves the
// selection alone, tooltips for captions that do not fit, and drag and drop whose
// source is told by the mime data (so a drop made by a test is handled like a real one).
#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "workspace/treenodes.h"

class QKeyEvent;
class QMenu;
class QMimeData;
class TMyTreeModel;

class TMyTreeView : public QTreeView, private TreeNodesView {
  Q_OBJECT
 public:
  // The mime type of a node dragged from a tree of this program.
  static const char* const kNodeMimeType;

  explicit TMyTreeView(QWidget* parent = nullptr);
  ~TMyTreeView() override;

  TMyTreeNodes& Items() { return *items_; }
  TMyTreeNode* Selected() const { return items_->Selected(); }
  // Null clears the selection.
  void SetSelected(TMyTreeNode* node) { items_->SetSelected(node); }
  // The node whose row holds the client point (anywhere across the row), null below the last row.
  TMyTreeNode* GetNodeAt(int x, int y) const;
  void FullExpand() { items_->FullExpand(); }
  void FullCollapse() { items_->FullCollapse(); }

  // Settings of the control.
  void SetImages(const std::vector<QIcon>* images);
  // Marks the documents whose file is missing (treemodel.h): fileOf tells where a
  // node's file is (empty for none), missingImage is their picture.
  void SetFileOf(std::function<std::string(const TMyTreeNode& node)> fileOf, int missingImage);
  // Files came or went: the marks of the rows shown are looked at again.
  void ForgetFiles();
  void SetHotTrack(bool on);
  void SetRowSelect(bool on);
  // The hint: shown in the status bar, and as a pop-up when popup is true.
  void SetHint(const std::string& hint, bool popup);
  void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }
  QMenu* PopupMenu() const { return popupMenu_; }

  // The model index of a node, and the node of an index.
  QModelIndex IndexOf(TMyTreeNode* node) const;
  TMyTreeNode* NodeOf(const QModelIndex& index) const;
  // The client point at the middle of a node's row (for drops made by code).
  QPoint RowCenter(TMyTreeNode* node) const;

  // The tree a node drag came from, when the mime data names a live tree of this
  // program; null otherwise.
  static TMyTreeView* DragSource(const QMimeData* data);

  // Events, in the client coordinates of this control.
  std::function<void(TMyTreeNode* node)> OnChange;
  std::function<void()> OnDblClick;
  // A key pressed in the tree; true when it was taken as a command.
  std::function<bool(const QKeyEvent& event)> OnKey;
  std::function<bool(TMyTreeView* source, int x, int y)> OnDragOver;  // source null: not a tree of ours
  std::function<void(TMyTreeView* source, int x, int y)> OnDragDrop;
  // Local files dropped from outside (text/uri-list), in the order given.
  std::function<void(const std::vector<std::string>& files, int x, int y)> OnDropFiles;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // The menu key and Shift+F10 open the menu at the selected row; OnKey has the rest first.
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  bool viewportEvent(QEvent* event) override;

 private:
  // TreeNodesView
  void BeginReset() override;
  void EndReset() override;
  void BeginInsert(TMyTreeNode* parent, int row) override;
  void EndInsert() override;
  void BeginRemove(TMyTreeNode* parent, int row) override;
  void EndRemove() override;
  void BeginMove(TMyTreeNode* parent, int from, int to) override;
  void EndMove() override;
  void NodeChanged(TMyTreeNode* node) override;
  void NodeExpanded(TMyTreeNode* node, bool expanded) override;
  void NodeSelected(TMyTreeNode* node) override;
  void AllExpanded(bool expanded) override;

  void ApplyExpandedFlags(TMyTreeNode* node);
  bool AcceptsDrag(const QMimeData* data) const;

  std::unique_ptr<TMyTreeNodes> items_;
  TMyTreeModel* model_;
  QMenu* popupMenu_ = nullptr;
  std::string hint_;
  bool hintPopup_ = false;
  bool hotTrack_ = false;
  QPersistentModelIndex dropTarget_;  // the node marked as the drop target
  int syncing_ = 0;                   // selection or expansion being set from the collection
};
