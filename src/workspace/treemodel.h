// The item model that shows a TMyTreeNodes collection in a QTreeView: one column,
// the node's caption and picture (the selected picture while it is selected), and
// node drags as mime data naming the tree they came from. The model owns nothing;
// a node's row is its Index, and the index's internal pointer is the node.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <vector>

class TMyTreeNode;
class TMyTreeNodes;

class TMyTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  TMyTreeModel(TMyTreeNodes& nodes, QObject* parent);

  void SetImages(const std::vector<QIcon>* images) { images_ = images; }
  // What a node drag of this model carries, to tell its source tree on the drop.
  void SetDragSourceTag(const QByteArray& tag) { dragTag_ = tag; }

  QModelIndex IndexOf(TMyTreeNode* node) const;
  static TMyTreeNode* NodeOf(const QModelIndex& index);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override;
  Qt::DropActions supportedDropActions() const override;

  // Called by the tree control as the collection changes.
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }
  void BeginInsert(TMyTreeNode* parent, int row) { beginInsertRows(IndexOf(parent), row, row); }
  void EndInsert() { endInsertRows(); }
  void BeginRemove(TMyTreeNode* parent, int row) { beginRemoveRows(IndexOf(parent), row, row); }
  void EndRemove() { endRemoveRows(); }
  // The row at from goes to index to: before row to + 1 of the rows as they stand
  // when it moves down.
  void BeginMove(TMyTreeNode* parent, int from, int to) {
    const QModelIndex at = IndexOf(parent);
    beginMoveRows(at, from, from, at, to > from ? to + 1 : to);
  }
  void EndMove() { endMoveRows(); }
  void NodeChanged(TMyTreeNode* node);

 private:
  TMyTreeNodes& nodes_;
  const std::vector<QIcon>* images_ = nullptr;
  QByteArray dragTag_;
};
