#include "workspace/searchline.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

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
  Results->hide();
  layout->addWidget(Results, 1);

  connect(Edit, &QLineEdit::textChanged, this, [this](const QString& text) {
    Results->setVisible(!text.isEmpty());
    emit TextChanged(text);
  });
  connect(Results, &QTreeWidget::itemDoubleClicked, this, [this] { Choose(); });
  Edit->installEventFilter(this);
  Results->installEventFilter(this);
}

void TSearchLine::Clear() { Results->clear(); }

void TSearchLine::AddResult(const QIcon& icon, const QString& name, const QString& path, const QString& snippet) {
  auto* item = new QTreeWidgetItem(Results, {name, path, snippet});
  item->setIcon(0, icon);
  // The whole row tells where the node is and what was found in it.
  const QString tip = snippet.isEmpty() ? path : path + "\n" + snippet;
  for (int column = 0; column < Results->columnCount(); ++column) item->setToolTip(column, tip);
}

int TSearchLine::ResultCount() const { return Results->topLevelItemCount(); }

void TSearchLine::Choose() {
  if (ResultCount() == 0) return;
  const int row = Results->currentItem() ? Results->indexOfTopLevelItem(Results->currentItem()) : 0;
  emit Chosen(row);
}

bool TSearchLine::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    case Qt::Key_Escape:
      emit Cancelled();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Choose();
      return true;
    case Qt::Key_Down:
      if (watched != Edit || ResultCount() == 0) break;
      Results->setFocus();
      if (!Results->currentItem()) Results->setCurrentItem(Results->topLevelItem(0));
      return true;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}
