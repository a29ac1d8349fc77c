/*
 * Shows a TMyTreeNodes collection in a QTreeView through a TMyTreeModel and keeps the two in step
 * both ways. The collection reports its changes through the TreeNodesView overrides, which mostly
 * forward to the model, while the user's selecting, expanding and collapsing flow back through Qt
 * signals into the collection's ByView calls. The syncing_ counter marks selection changes the
 * view makes itself, so they are not reported back as user changes. Drags carry a tag of process
 * id and tree address that DragSource resolves against the set of live trees, and the user
 * callbacks receive the results.
 */
#include "workspace/treeview.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QUrl>
#include <set>

#include "shell/readablecolor.h"
#include "workspace/treemodel.h"

const char* const TMyTreeView::kNodeMimeType = "application/x-pellico-tree-node";

namespace {

// The trees alive in this process: a drop names its source by address, and the
// address is used only when it belongs to this set.
std::set<TMyTreeView*>& LiveTrees() {
  // A function-local static, so the set exists before the first tree registers itself.
  static std::set<TMyTreeView*> trees;
  return trees;
}

// The process id makes a tag from another process differ from every local tree even when the
// addresses are equal.
QByteArray TagOf(const TMyTreeView* tree) {
  return QByteArray::number(QCoreApplication::applicationPid()) + ':' +
         QByteArray::number(reinterpret_cast<quintptr>(tree));
}

// Tooltips show at most this many characters of a caption that does not fit.
constexpr int kTipChars = 79;

// Paints the drop target like a selected row and, with hot tracking, the row under
// the mouse underlined in blue (lightened on a dark palette). Measuring a row looks
// at no file: the mark of a missing one changes no size.
class TreeDelegate : public QStyledItemDelegate {
 public:
  // The flag and the index are held by reference into the view, so paint reads their current
  // values without the view telling the delegate.
  TreeDelegate(QObject* parent, TMyTreeModel& model, const bool& hotTrack, const QPersistentModelIndex& dropTarget)
      : QStyledItemDelegate(parent), model_(model), hotTrack_(hotTrack), dropTarget_(dropTarget) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    model_.BeginMeasure();
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    model_.EndMeasure();
    return size;
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    // The drop target gets the selected and active states, so it is painted like the focused
    // selection.
    if (dropTarget_.isValid() && index == dropTarget_) opt.state |= QStyle::State_Selected | QStyle::State_Active;
    // Selected rows keep their own colours; only an unselected hovered row is underlined.
    if (hotTrack_ && (opt.state & QStyle::State_MouseOver) && !(opt.state & QStyle::State_Selected)) {
      opt.font.setUnderline(true);
      opt.palette.setColor(QPalette::Text, ReadableOn(Qt::blue, opt.palette.color(QPalette::Base)));
    }
    QStyledItemDelegate::paint(painter, opt, index);
  }

 private:
  TMyTreeModel& model_;
  const bool& hotTrack_;
  const QPersistentModelIndex& dropTarget_;
};

}  // namespace

TMyTreeView::TMyTreeView(QWidget* parent)
    : QTreeView(parent), items_(std::make_unique<TMyTreeNodes>()), model_(new TMyTreeModel(*items_, this)) {
  // Registered before any drag can start, so DragSource can find this tree.
  LiveTrees().insert(this);
  model_->SetDragSourceTag(TagOf(this));
  setModel(model_);
  // The collection is attached only after setModel, since its callbacks reach the model and the
  // view's own expand and select calls.
  items_->SetView(this);
  setItemDelegate(new TreeDelegate(this, *model_, hotTrack_, dropTarget_));

  setHeaderHidden(true);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  setUniformRowHeights(true);
  setIndentation(19);
  setRootIsDecorated(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDropIndicatorShown(false);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover, true);
  // The selection is hidden while the control has no focus.
  QPalette pal = palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Inactive, QPalette::Base));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Inactive, QPalette::Text));
  setPalette(pal);

  // syncing_ is raised while the view sets the selection itself; the check against Selected also
  // keeps a repeated selection of the same node from reaching OnChange again.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    const QModelIndexList sel = selectionModel()->selectedIndexes();
    TMyTreeNode* node = sel.isEmpty() ? nullptr : NodeOf(sel.first());
    viewport()->update();
    if (syncing_ || node == items_->Selected()) return;
    items_->SelectionChangedByView(node);
    if (OnChange) OnChange(node);
  });
  // The user's expand and collapse go to the collection without an echo; indexes with no node are
  // ignored.
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
    if (TMyTreeNode* n = NodeOf(i)) items_->ExpandedChangedByView(n, true);
  });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
    if (TMyTreeNode* n = NodeOf(i)) items_->ExpandedChangedByView(n, false);
  });
}

// Leaving the live set first stops DragSource from returning this tree, and detaching the view
// stops the collection from calling back during teardown.
TMyTreeView::~TMyTreeView() {
  LiveTrees().erase(this);
  items_->SetView(nullptr);
  // The model must not outlive the nodes it points into.
  setModel(nullptr);
  delete model_;
}

void TMyTreeView::SetImages(const std::vector<QIcon>* images) {
  model_->SetImages(images);
  viewport()->update();
}

void TMyTreeView::SetFileOf(std::function<std::string(const TMyTreeNode& node)> fileOf, int missingImage) {
  model_->SetFileOf(std::move(fileOf), missingImage);
  viewport()->update();
}

void TMyTreeView::ForgetFiles() {
  model_->ForgetFiles();
  viewport()->update();
}

void TMyTreeView::SetHotTrack(bool on) {
  hotTrack_ = on;
  viewport()->update();
}

// With row selection the last section stretches, so the highlight spans the viewport width.
void TMyTreeView::SetRowSelect(bool on) {
  setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  setAllColumnsShowFocus(on);
  header()->setStretchLastSection(on);
}

void TMyTreeView::SetHint(const std::string& hint, bool popup) {
  hint_ = hint;
  hintPopup_ = popup;
  setStatusTip(QString::fromStdString(hint));
}

QModelIndex TMyTreeView::IndexOf(TMyTreeNode* node) const { return model_->IndexOf(node); }

TMyTreeNode* TMyTreeView::NodeOf(const QModelIndex& index) const { return TMyTreeModel::NodeOf(index); }

// The x argument is unused: the hit test probes one pixel into column 0 at the given y.
TMyTreeNode* TMyTreeView::GetNodeAt(int, int y) const {
  // The whole width of a row belongs to its node: indent, button, label and the
  // free space right of the label.
  return NodeOf(indexAt(QPoint(columnViewportPosition(0) + 1, y)));
}

QPoint TMyTreeView::RowCenter(TMyTreeNode* node) const { return visualRect(IndexOf(node)).center(); }

// Null for foreign data and for a tag that matches no live tree, such as one from another process
// or from a destroyed tree.
TMyTreeView* TMyTreeView::DragSource(const QMimeData* data) {
  if (!data || !data->hasFormat(kNodeMimeType)) return nullptr;
  const QByteArray tag = data->data(kNodeMimeType);
  for (TMyTreeView* tree : LiveTrees())
    if (TagOf(tree) == tag) return tree;
  return nullptr;
}

// ---- collection to view ----

void TMyTreeView::BeginReset() {
  // The persistent drop mark is dropped before the model resets the rows it points into.
  dropTarget_ = QPersistentModelIndex();
  model_->BeginReset();
}

void TMyTreeView::EndReset() {
  // A model reset leaves the view with no open rows, so the expanded flags are applied again from
  // each top-level node; TopItem returns null past the last one, which ends the loop.
  model_->EndReset();
  ++syncing_;
  for (TMyTreeNode* top = items_->TopItem(0); top; top = items_->TopItem(top->Index() + 1)) ApplyExpandedFlags(top);
  // The selection is restored under syncing_, and OnChange is then called once here instead of
  // from the selection signal.
  if (TMyTreeNode* sel = items_->Selected()) {
    const QModelIndex i = IndexOf(sel);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
  }
  --syncing_;
  if (items_->Selected() && OnChange) OnChange(items_->Selected());
}

// Opens, in the view, every built node whose flag says it is open.
void TMyTreeView::ApplyExpandedFlags(TMyTreeNode* node) {
  // Only expanded nodes are descended into; children are pushed in reverse so they are popped top
  // to bottom, and Count builds any children still deferred.
  std::vector<TMyTreeNode*> stack{node};
  while (!stack.empty()) {
    TMyTreeNode* n = stack.back();
    stack.pop_back();
    if (!n->Expanded()) continue;
    setExpanded(IndexOf(n), true);
    for (int i = n->Count() - 1; i >= 0; --i) stack.push_back(n->Item(i));
  }
}

void TMyTreeView::BeginInsert(TMyTreeNode* parent, int row) { model_->BeginInsert(parent, row); }
void TMyTreeView::EndInsert() { model_->EndInsert(); }
void TMyTreeView::BeginRemove(TMyTreeNode* parent, int row) { model_->BeginRemove(parent, row); }
void TMyTreeView::EndRemove() { model_->EndRemove(); }
void TMyTreeView::BeginMove(TMyTreeNode* parent, int from, int to) { model_->BeginMove(parent, from, to); }
void TMyTreeView::EndMove() { model_->EndMove(); }
void TMyTreeView::NodeChanged(TMyTreeNode* node) { model_->NodeChanged(node); }

void TMyTreeView::NodeExpanded(TMyTreeNode* node, bool expanded) { setExpanded(IndexOf(node), expanded); }

// Unlike a user click, a selection made through the collection reaches OnChange here, once, after
// the selection model has been updated under syncing_.
void TMyTreeView::NodeSelected(TMyTreeNode* node) {
  ++syncing_;
  if (node) {
    const QModelIndex i = IndexOf(node);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
  } else {
    selectionModel()->clearSelection();
  }
  --syncing_;
  viewport()->update();
  if (OnChange) OnChange(node);
}

void TMyTreeView::AllExpanded(bool expanded) {
  if (expanded)
    expandAll();
  else
    collapseAll();
}

// ---- mouse, menu, tooltips ----

void TMyTreeView::mousePressEvent(QMouseEvent* event) {
  // A right click selects the node under the pointer before its menu opens, so the
  // menu acts on what was clicked; on empty space the selection stays.
  if (event->button() == Qt::RightButton) {
    // The right press never reaches QTreeView's handler; only the current index is moved.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) setCurrentIndex(index);
    event->accept();
    return;
  }
  QTreeView::mousePressEvent(event);
}

void TMyTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton && OnDblClick) OnDblClick();
}

void TMyTreeView::contextMenuEvent(QContextMenuEvent* event) {
  QPoint at = event->globalPos();
  // From the keyboard the menu opens under the selected row, not where the pointer is.
  if (event->reason() != QContextMenuEvent::Mouse) {
    const QRect row = visualRect(currentIndex());
    at = viewport()->mapToGlobal(row.isValid() ? row.bottomLeft() : QPoint(0, 0));
  }
  if (popupMenu_) popupMenu_->popup(at);
  event->accept();
}

void TMyTreeView::keyPressEvent(QKeyEvent* event) {
  // Menu and Shift+F10 build a keyboard context event, so the menu opens under the selected row.
  const bool menuKey =
      event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
  if (menuKey) {
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
    contextMenuEvent(&menu);
    return;
  }
  // OnKey returning true consumes the key; otherwise QTreeView handles it.
  if (OnKey && OnKey(*event)) {
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

bool TMyTreeView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QTreeView::viewportEvent(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  if (TMyTreeNode* node = NodeOf(index)) {
    const QRect rect = visualRect(index);
    const QString text = QString::fromStdString(node->Text());
    // The caption's right edge is estimated as row left plus icon width, an 8-pixel gap and the
    // text advance; a row scrolled off the left or a caption past the viewport's right edge gets a
    // tooltip.
    const int textRight = rect.left() + iconSize().width() + 8 + fontMetrics().horizontalAdvance(text);
    if (rect.left() < 0 || textRight > viewport()->width()) {
      // Passing the row rectangle lets Qt hide the tip once the pointer leaves that row.
      QToolTip::showText(help->globalPos(), text.left(kTipChars), viewport(), rect);
      return true;
    }
  }
  // A caption that fits falls through to the hint; every tooltip event is consumed here.
  if (hintPopup_ && !hint_.empty())
    QToolTip::showText(help->globalPos(), QString::fromStdString(hint_), viewport());
  else
    QToolTip::hideText();
  return true;
}

// ---- drag and drop ----

void TMyTreeView::startDrag(Qt::DropActions) {
  // The drag always carries the selected node, whatever actions are passed in.
  TMyTreeNode* node = Selected();
  if (!node) return;
  setFocus();
  const QModelIndex index = IndexOf(node);
  QMimeData* data = model_->mimeData({index});
  if (!data) return;
  // The drag image: the node's picture and caption, held 2, 2 from its top left.
  const QString text = QString::fromStdString(node->Text());
  const QSize icon = iconSize().isValid() ? iconSize() : QSize(16, 16);
  // Example: a 16x16 icon and a 100-pixel caption give a pixmap 122 pixels wide, with 4 pixels
  // between picture and text and 2 to spare.
  QPixmap pixmap(icon.width() + 4 + fontMetrics().horizontalAdvance(text) + 2,
                 qMax(icon.height(), fontMetrics().height()));
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    const QIcon picture = model_->data(index, Qt::DecorationRole).value<QIcon>();
    picture.paint(&painter, QRect(QPoint(0, (pixmap.height() - icon.height()) / 2), icon));
    painter.setFont(font());
    painter.drawText(QRect(icon.width() + 4, 0, pixmap.width(), pixmap.height()), Qt::AlignVCenter, text);
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->setPixmap(pixmap);
  drag->setHotSpot(QPoint(2, 2));
  // Move is the default action; Copy is also offered.
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// Node drags need OnDragOver to judge them; file drags need URLs and OnDropFiles.
bool TMyTreeView::AcceptsDrag(const QMimeData* data) const {
  if (!data) return false;
  if (data->hasFormat(kNodeMimeType)) return static_cast<bool>(OnDragOver);
  return data->hasUrls() && OnDropFiles;
}

void TMyTreeView::dragEnterEvent(QDragEnterEvent* event) {
  if (AcceptsDrag(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TMyTreeView::dragMoveEvent(QDragMoveEvent* event) {
  const QMimeData* data = event->mimeData();
  if (!AcceptsDrag(data)) {
    event->ignore();
    return;
  }
  const QPoint pos = event->position().toPoint();
  // The node under the cursor is marked; empty space keeps the last mark.
  if (TMyTreeNode* target = GetNodeAt(pos.x(), pos.y())) {
    dropTarget_ = IndexOf(target);
    viewport()->update();
  }
  // File drags are accepted anywhere; a node drag asks OnDragOver, whose source is null when the
  // tag matches no live tree.
  const bool accept = data->hasFormat(kNodeMimeType) ? OnDragOver(DragSource(data), pos.x(), pos.y()) : true;
  if (accept)
    event->acceptProposedAction();
  else
    event->ignore();
}

void TMyTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
  dropTarget_ = QPersistentModelIndex();
  viewport()->update();
  event->accept();
}

void TMyTreeView::dropEvent(QDropEvent* event) {
  // The mark is cleared whatever the drop turns out to be.
  dropTarget_ = QPersistentModelIndex();
  viewport()->update();
  const QMimeData* data = event->mimeData();
  const QPoint pos = event->position().toPoint();
  if (data && data->hasFormat(kNodeMimeType) && OnDragDrop) {
    event->acceptProposedAction();
    OnDragDrop(DragSource(data), pos.x(), pos.y());
    return;
  }
  if (data && data->hasUrls() && OnDropFiles) {
    // Only local files are passed on; other URLs are skipped, so OnDropFiles may receive an empty
    // list.
    std::vector<std::string> files;
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    // File drops are completed as copies.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    OnDropFiles(files, pos.x(), pos.y());
    return;
  }
  event->ignore();
}

#include "moc_treeview.cpp"
