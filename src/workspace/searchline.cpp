/*
 * Runs the search line: an edit above a three-column result tree that is visible only while the
 * edit holds text. Typing emits TextChanged; the owner then calls Clear and AddResult for each
 * hit, and AddNotice for remarks. A double click or Enter on a result emits Chosen with its row,
 * and Escape emits Cancelled. Results are inserted at the count results_ keeps, so they stay above
 * any notice, and notice rows never pass as results.
 */
#include "workspace/searchline.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "workspace/snippetdelegate.h"

TSearchLine::TSearchLine(QWidget* parent) : QWidget(parent) {
  setObjectName("SearchLine");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Edit = new QLineEdit(this);
  Edit->setObjectName("SearchEdit");
  Edit->setPlaceholderText("搜索");
  Edit->setAccessibleName("搜索");
  Edit->setClearButtonEnabled(true);
  layout->addWidget(Edit);
  Results = new QTreeWidget(this);
  Results->setObjectName("SearchResults");
  Results->setAccessibleName("搜索结果");
  Results->setColumnCount(3);
  Results->setHeaderLabels({"名称", "位置", "内容"});
  Results->setRootIsDecorated(false);
  Results->setUniformRowHeights(true);
  Results->setAllColumnsShowFocus(true);
  // Columns measured against every row would cost a layout of all of them at each keystroke.
  Results->header()->setSectionResizeMode(QHeaderView::Interactive);
  Results->header()->setStretchLastSection(true);
  // Narrow, so that the snippet starts inside the tree's usual width.
  Results->setColumnWidth(0, 120);
  Results->setColumnWidth(1, 90);
  // SnippetDelegate draws column 2 using the hit's start and length stored in the roles set by
  // AddResult.
  Results->setItemDelegateForColumn(2, new SnippetDelegate(Results));
  Results->hide();
  layout->addWidget(Results, 1);

  connect(Edit, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The results show as soon as there is text, before the owner has filled them.
    Results->setVisible(!text.isEmpty());
    emit TextChanged(text);
  });
  connect(Results, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { Choose(item); });
  Edit->installEventFilter(this);
  Results->installEventFilter(this);
}

void TSearchLine::Clear() {
  Results->clear();
  results_ = 0;
}

void TSearchLine::AddResult(const QIcon& icon, const QString& name, const QString& path, const SnippetText& snippet) {
  // The three parts are joined and the hit's place is kept in roles: before "ab" with hit "cd"
  // stores start 2 and length 2.
  const QString text = snippet.before + snippet.hit + snippet.after;
  auto* item = new QTreeWidgetItem({name, path, text});
  item->setIcon(0, icon);
  item->setData(2, kHitStartRole, static_cast<int>(snippet.before.size()));
  item->setData(2, kHitLengthRole, static_cast<int>(snippet.hit.size()));
  // The whole row tells where the node is and what was found in it. Rich text, so
  // that what a document holds is shown as it is, never taken for markup.
  QString tip = "<p>" + path.toHtmlEscaped();
  if (!text.isEmpty()) tip += "<br>" + SnippetHtml(snippet);
  tip += "</p>";
  for (int column = 0; column < Results->columnCount(); ++column) item->setToolTip(column, tip);
  Results->insertTopLevelItem(results_++, item);
}

void TSearchLine::AddNotice(const QString& text) {
  auto* item = new QTreeWidgetItem(Results, {text});
  // Enabled but not selectable, spanning every column and drawn in the placeholder colour.
  item->setFlags(Qt::ItemIsEnabled);
  item->setFirstColumnSpanned(true);
  item->setForeground(0, Results->palette().brush(QPalette::PlaceholderText));
}

void TSearchLine::Choose(QTreeWidgetItem* item) {
  if (ResultCount() == 0) return;
  // A null item, as when Enter is pressed with no current row, chooses the first result.
  const int row = item ? Results->indexOfTopLevelItem(item) : 0;
  // Notices sit after the results, so their rows fail this bound and emit nothing.
  if (row >= 0 && row < ResultCount()) emit Chosen(row);
}

bool TSearchLine::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    // Escape and Enter are taken in both the edit and the tree.
    case Qt::Key_Escape:
      emit Cancelled();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Choose(Results->currentItem());
      return true;
    case Qt::Key_Down:
      // Down only moves from the edit into the results, making the first row current if none is;
      // in the tree it is left to the tree.
      if (watched != Edit || ResultCount() == 0) break;
      Results->setFocus();
      if (!Results->currentItem()) Results->setCurrentItem(Results->topLevelItem(0));
      return true;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}
