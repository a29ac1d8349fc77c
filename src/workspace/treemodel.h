// The item model that shows a TMyTreeNodes collection in a QTreeView: one column,
// the node's caption and picture (the selected picture while it is selected), and
// node drags as mime data naming the tree they came from. The model owns nothing;
// a node's row is its Index, and the index's internal pointer is the node.
//
// Documents whose file is missing are marked: the caption in the disabled text
// colour, the warning picture, and "文档文件不存在" for screen readers. Whether a file
// is there is looked at only when a row is shown, never while the view measures
// rows (the mark changes no size), and kept for the node until it changes, is
// removed, or the files are forgotten; so opening a library of a million nodes
// looks at no more files than the rows on show.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class TMyTreeNode;
class TMyTreeNodes;

class TMyTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  TMyTreeModel(TMyTreeNodes& nodes, QObject* parent);

  void SetImages(const std::vector<QIcon>* images) { images_ = images; }
  // Where a node's document file is: empty for a node that has none (a folder, a
  // name that gives no file). missingImage: the picture of a document without its file.
  using FileOfNode = std::function<std::string(const TMyTreeNode& node)>;
  void SetFileOf(FileOfNode fileOf, int missingImage);
  // Files came or went: each mark is looked at again when its row is next shown.
  void ForgetFiles() { missing_.clear(); }
  // Whether the node's document file is missing; looked at on the disk unless known
  // or while the view measures rows (then: not known to be missing).
  bool FileMissing(const TMyTreeNode* node) const;
  // Between these the view only measures rows: no file is looked at. Calls nest.
  void BeginMeasure() { ++measuring_; }
  void EndMeasure() { --measuring_; }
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
  void BeginReset() {
    beginResetModel();
    ForgetFiles();
  }
  void EndReset() {
    ForgetFiles();
    endResetModel();
  }
  void BeginInsert(TMyTreeNode* parent, int row) { beginInsertRows(IndexOf(parent), row, row); }
  void EndInsert() { endInsertRows(); }
  // The nodes removed are freed, and their addresses may serve new ones: no mark
  // outlives them.
  void BeginRemove(TMyTreeNode* parent, int row) {
    beginRemoveRows(IndexOf(parent), row, row);
    ForgetFiles();
  }
  void EndRemove() {
    ForgetFiles();
    endRemoveRows();
  }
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
  FileOfNode fileOf_;
  int missingImage_ = -1;
  int measuring_ = 0;
  // Whether each document shown lately misses its file, by node. Rows on show are
  // few; a view scrolled through a large folder starts it again past its bound.
  mutable std::unordered_map<const TMyTreeNode*, bool> missing_;
};
