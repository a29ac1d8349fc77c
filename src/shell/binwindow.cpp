/*
 * Runs the recycle bin dialog: a four-column list filled from BinActions::Rows, with restore,
 * purge, empty and close buttons that call back into the same BinActions. The dialog keeps its own
 * copy of the rows in rows_, and the list's top-level items are built in the same order, so a list
 * index is also an index into rows_. After every action RefreshList reads the rows again and
 * rebuilds the list. UpdateButtons then enables restore and purge only while a row is selected,
 * and empty only while the bin has rows. Both destroying actions ask a Yes/No question first, with
 * No preselected.
 */
#include "shell/binwindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/prompts.h"
#include "shell/dialogbutton.h"
#include "shell/modal.h"

namespace {

// "将彻底删除 2 项，共 5 个文档，不可恢复。"
std::string WhatGoes(int items, int documents) {
  // The counts come straight from the caller: WhatGoes(2, 5) names 2 items and 5 documents, and
  // btnPurgeClick passes 1 item with the row's own document count.
  return "将彻底删除 " + std::to_string(items) + " 项，共 " + std::to_string(documents) + " 个文档，不可恢复。";
}

// True only when the user answers Yes to the warning; No is the preselected answer, so the default
// leaves everything in place.
bool Confirmed(const std::string& question) {
  return ShowMessage(question, kTitleMorv, MsgIcon::Warning, MsgButtons::YesNo, MsgAnswer::No) == MsgAnswer::Yes;
}

}  // namespace

TRecycleBinFrm::TRecycleBinFrm(const std::string& title, BinActions& actions, QWidget* parent)
    : QDialog(parent), actions_(actions) {
  setObjectName("RecycleBinFrm");
  setWindowTitle(QString::fromStdString(title));

  BinList = new QTreeWidget(this);
  BinList->setObjectName("BinList");
  BinList->setRootIsDecorated(false);
  BinList->setUniformRowHeights(true);
  BinList->setHeaderLabels({"名称", "原位置", "删除时间", "文档数"});
  BinList->setAccessibleName(QString::fromStdString(title));
  BinList->header()->setStretchLastSection(false);
  BinList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  BinList->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  BinList->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  BinList->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
  // Every change of selection checks again which buttons may be pressed.
  connect(BinList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  // Double-clicking a row restores it, the same as the restore button.
  connect(BinList, &QTreeWidget::itemDoubleClicked, this, [this] { btnRestoreClick(); });

  btnRestore = DialogButton(this, "btnRestore", "还原");
  btnPurge = DialogButton(this, "btnPurge", "彻底删除");
  btnEmpty = DialogButton(this, "btnEmpty", "清空回收站");
  btnClose = DialogButton(this, "btnClose", "关闭");
  connect(btnRestore, &QPushButton::clicked, this, [this] { btnRestoreClick(); });
  connect(btnPurge, &QPushButton::clicked, this, [this] { btnPurgeClick(); });
  connect(btnEmpty, &QPushButton::clicked, this, [this] { btnEmptyClick(); });
  // Close ends the dialog with kModalCancel and calls no action.
  connect(btnClose, &QPushButton::clicked, this, [this] { done(kModalCancel); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnRestore);
  buttons->addWidget(btnPurge);
  buttons->addWidget(btnEmpty);
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BinList, 1);
  layout->addLayout(buttons);
  resize(620, 380);
  // The list is filled before the dialog is first shown, so the buttons start in the right state.
  RefreshList();
}

void TRecycleBinFrm::RefreshList() {
  // The rows are read anew on every refresh; the items built below follow rows_ one for one, so
  // item i shows rows_[i].
  rows_ = actions_.Rows();
  BinList->clear();
  for (const BinRow& row : rows_) {
    auto* item = new QTreeWidgetItem(BinList, {QString::fromStdString(row.name), QString::fromStdString(row.from),
                                               QString::fromStdString(row.deleted), QString::number(row.documents)});
    item->setIcon(0, row.icon);
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
  }
  // The first row is selected after each refresh, so after a restore or purge the selection lands
  // on the top row rather than where it was; an empty bin leaves nothing selected.
  if (!rows_.empty()) BinList->setCurrentItem(BinList->topLevelItem(0));
  UpdateButtons();
}

const BinRow* TRecycleBinFrm::Selected() const {
  QTreeWidgetItem* item = BinList->currentItem();
  // The current item counts only while it is also selected; otherwise the index is -1, which
  // yields null below.
  const int index = item && item->isSelected() ? BinList->indexOfTopLevelItem(item) : -1;
  // The bounds check keeps a list index that rows_ does not cover from reading past its end.
  return index >= 0 && index < static_cast<int>(rows_.size()) ? &rows_[index] : nullptr;
}

void TRecycleBinFrm::UpdateButtons() {
  btnRestore->setEnabled(Selected() != nullptr);
  btnPurge->setEnabled(Selected() != nullptr);
  btnEmpty->setEnabled(!rows_.empty());
}

void TRecycleBinFrm::btnRestoreClick() {
  if (const BinRow* row = Selected()) {
    actions_.Restore(row->id);
    // Restore asks nothing before it acts, since nothing is destroyed.
    RefreshList();
  }
}

void TRecycleBinFrm::btnPurgeClick() {
  const BinRow* row = Selected();
  // Nothing happens without a selected row; the question names the row and counts it as 1 item.
  if (!row || !Confirmed("确定要彻底删除「" + row->name + "」吗？\n" + WhatGoes(1, row->documents))) return;
  actions_.Purge(row->id);
  RefreshList();
}

void TRecycleBinFrm::btnEmptyClick() {
  int documents = 0;
  // The document counts of every row are summed: rows holding 2 and 3 documents give 5 in the
  // question.
  for (const BinRow& row : rows_) documents += row.documents;
  // An empty bin returns before asking; the button is disabled then, but a direct call is caught
  // here too.
  if (rows_.empty() || !Confirmed("确定要清空回收站吗？\n" + WhatGoes(static_cast<int>(rows_.size()), documents)))
    return;
  actions_.Empty();
  RefreshList();
}

#include "moc_binwindow.cpp"
