/*
 * Exposes a TMyTreeNodes collection as a one-column Qt model in which each index carries its node
 * pointer. data answers with the caption, the picture and the missing-file mark. FileMissing
 * stores each document's answer in missing_ by node until the node changes, rows are reset or
 * removed, or the files are forgotten. Drags carry only the source tag.
 */
#include "workspace/treemodel.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QPalette>

#include "platform/fsops.h"
#include "workspace/treenodes.h"
#include "workspace/treeview.h"

namespace {

// The marks kept at most; far more than any view shows at once.
constexpr size_t kMarksKept = 4096;

}  // namespace

TMyTreeModel::TMyTreeModel(TMyTreeNodes& nodes, QObject* parent) : QAbstractItemModel(parent), nodes_(nodes) {}

void TMyTreeModel::SetFileOf(FileOfNode fileOf, int missingImage) {
  fileOf_ = std::move(fileOf);
  missingImage_ = missingImage;
  ForgetFiles();
}

bool TMyTreeModel::FileMissing(const TMyTreeNode* node) const {
  if (!fileOf_ || !node) return false;
  // A stored answer is used first, even while the view measures rows.
  if (const auto known = missing_.find(node); known != missing_.end()) return known->second;
  // While measuring, an unknown node counts as present and nothing is stored, so the node is
  // looked at when its row is next shown.
  if (measuring_ > 0) return false;
  const std::string file = fileOf_(*node);
  if (file.empty()) return false;  // folders are many and cost nothing to ask: not kept
  // At the bound, the whole map is emptied rather than one entry. The rows on show are then looked
  // at again as they are drawn.
  if (missing_.size() >= kMarksKept) missing_.clear();
  return missing_[node] = !FileExists(file);
}

QModelIndex TMyTreeModel::IndexOf(TMyTreeNode* node) const {
  return node ? createIndex(node->Index(), 0, node) : QModelIndex();
}

TMyTreeNode* TMyTreeModel::NodeOf(const QModelIndex& index) {
  return index.isValid() ? static_cast<TMyTreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TMyTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0) return {};
  // A null parent, the invalid index, asks for a top-level node.
  TMyTreeNode* node = nodes_.ChildOf(NodeOf(parent), row);
  return node ? createIndex(row, 0, node) : QModelIndex();
}

QModelIndex TMyTreeModel::parent(const QModelIndex& child) const {
  TMyTreeNode* node = NodeOf(child);
  return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TMyTreeModel::rowCount(const QModelIndex& parent) const {
  // Only column 0 can have children.
  if (parent.column() > 0) return 0;
  return nodes_.ChildCountOf(NodeOf(parent));
}

int TMyTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool TMyTreeModel::hasChildren(const QModelIndex& parent) const {
  TMyTreeNode* node = NodeOf(parent);
  return node ? node->HasChildren() : nodes_.TopCount() > 0;
}

QVariant TMyTreeModel::data(const QModelIndex& index, int role) const {
  TMyTreeNode* node = NodeOf(index);
  if (!node) return {};
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(node->Text());
    case Qt::DecorationRole: {
      // A missing file outranks selection. An index outside the images, including -1 when no
      // missing picture is set, gives no picture.
      const int image = FileMissing(node)  ? missingImage_
                        : node->Selected() ? node->SelectedIndex()
                                           : node->ImageIndex();
      if (images_ && image >= 0 && image < static_cast<int>(images_->size())) return (*images_)[image];
      return {};
    }
    case Qt::ForegroundRole:
      if (FileMissing(node)) return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
      return {};
    case Qt::AccessibleTextRole:
      return QString::fromStdString(node->Text());
    case Qt::AccessibleDescriptionRole:
      if (FileMissing(node)) return QStringLiteral("文档文件不存在");
      return {};
    default:
      return {};
  }
}

Qt::ItemFlags TMyTreeModel::flags(const QModelIndex& index) const {
  // The invalid index is the empty area below the rows, and it accepts drops.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList TMyTreeModel::mimeTypes() const { return {TMyTreeView::kNodeMimeType}; }

QMimeData* TMyTreeModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  // The payload is only the tag, the same whichever rows are dragged.
  data->setData(TMyTreeView::kNodeMimeType, dragTag_);
  return data;
}

Qt::DropActions TMyTreeModel::supportedDragActions() const { return Qt::MoveAction | Qt::CopyAction; }

Qt::DropActions TMyTreeModel::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }

void TMyTreeModel::NodeChanged(TMyTreeNode* node) {
  // A new name or id names another file.
  missing_.erase(node);
  const QModelIndex i = IndexOf(node);
  emit dataChanged(i, i);
}

#include "moc_treemodel.cpp"
