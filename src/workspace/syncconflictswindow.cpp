/*
 * Shows the sync conflict copies in a dialog and lets the user merge a copy of the open library's
 * file, or keep it out. Fill rebuilds copies_ and the rows in the same order, so a row's position
 * in the list is its index into copies_. On the workspace's side, LookForConflicts takes in what
 * can be taken in and posts a notice when the set of copies found changes. MergeLibraryCopy plans
 * a merge, asks the user, applies the merge or keeps the current library, and then looks for
 * copies again.
 */
#include "workspace/syncconflictswindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "library/conflicthistory.h"
#include "library/librarymerge.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "shell/appstate.h"
#include "shell/dialogbutton.h"
#include "shell/modal.h"
#include "workspace/workspacewindow.h"

namespace {

// The text of the 种类 column. A kind outside these four cases gets an empty text.
const char* KindText(ConflictCopy::Kind kind) {
  switch (kind) {
    case ConflictCopy::Kind::Catalogue:
      return "台帐";
    case ConflictCopy::Kind::Library:
      return "信息库文件";
    case ConflictCopy::Kind::History:
      return "历史版本索引";
    case ConflictCopy::Kind::Document:
      return "文档";
  }
  return "";
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The plan in words, for the question before a merge.
std::string PlanText(const std::string& library, const MergePlan& plan) {
  const MergeCounts& n = plan.counts;
  std::string text = "信息库「" + library + "」有一个来自 " + plan.host + " 的冲突副本：\n" +
                     FileNamePart(plan.copyFile) + "\n\n" +
                     (plan.HasBase() ? "以两边最近一次共同保存的信息库为基础合并："
                                     : "找不到两边共同保存过的信息库，只能按编号和名称合并：") +
                     "\n新增 " + std::to_string(n.added) + " 个节点，修改 " + std::to_string(n.changed) + " 个，删除 " +
                     std::to_string(n.deleted) + " 个，两边都改过而保留两份的 " + std::to_string(n.keptBoth) +
                     " 个，重新编号的 " + std::to_string(n.renumbered) + " 个。";
  // At most 15 plan lines are listed. With 20 lines, 15 are shown, followed by one line giving the
  // total of 20.
  constexpr size_t kShown = 15;
  for (size_t i = 0; i < plan.lines.size() && i < kShown; ++i) text += "\n  " + plan.lines[i];
  if (plan.lines.size() > kShown) text += "\n  ……（共 " + std::to_string(plan.lines.size()) + " 项）";
  return text +
         "\n\n合并：把副本中的修改并入信息库（可以撤销）。\n保留当前：信息库不变，副本保存为信息库的历史版本。\n以后再"
         "说：什么也不"
         "做。";
}

}  // namespace

TSyncConflictsFrm::TSyncConflictsFrm(TTxtFrm& workspace, QWidget* parent) : QDialog(parent), workspace_(workspace) {
  setObjectName("TSyncConflictsFrm");
  setWindowTitle("同步冲突");
  lblSummary = new QLabel(this);
  lblSummary->setObjectName("lblSummary");
  lblSummary->setWordWrap(true);
  ConflictList = new QTreeWidget(this);
  ConflictList->setObjectName("ConflictList");
  ConflictList->setAccessibleName("同步冲突");
  ConflictList->setRootIsDecorated(false);
  ConflictList->setHeaderLabels({"信息库", "种类", "冲突副本", "来自", "时间"});
  ConflictList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  btnMerge = DialogButton(this, "btnMerge", "合并...");
  btnClose = DialogButton(this, "btnClose", "关闭");
  connect(ConflictList, &QTreeWidget::itemSelectionChanged, this, &TSyncConflictsFrm::SelectionChanged);
  connect(btnMerge, &QPushButton::clicked, this, &TSyncConflictsFrm::MergeClick);
  connect(btnClose, &QPushButton::clicked, this, [this] { done(kModalCancel); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnMerge);
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblSummary);
  layout->addWidget(ConflictList, 1);
  layout->addLayout(buttons);
  resize(760, 360);
  Fill();
}

void TSyncConflictsFrm::Fill() {
  // A failed search shows as an empty list, the same as when nothing is found.
  copies_ = FindConflictCopies(DataDir()).value_or(std::vector<ConflictCopy>{});
  ConflictList->clear();
  for (const ConflictCopy& copy : copies_) {
    auto* row = new QTreeWidgetItem(ConflictList);
    // A copy with no library name belongs to the catalogue. Rows are added in copies_ order, which
    // Selected relies on.
    row->setText(0, Q(copy.library.empty() ? "（台帐）" : copy.library));
    row->setText(1, KindText(copy.kind));
    row->setText(2, Q(FileNamePart(copy.copy)));
    row->setToolTip(2, Q(copy.copy));
    row->setText(3, Q(copy.name.device));
    row->setText(4, Q(copy.name.time));
  }
  lblSummary->setText(copies_.empty() ? "没有发现同步冲突副本。"
                                      : Q("发现 " + std::to_string(copies_.size()) +
                                          " 个同步冲突副本。文档和历史版本索引的副本已加入工作区中信息库的历史版本；"
                                          "信息库文件的副本选中后点“合并...”。"));
  // SelectionChanged is called even when there are no rows and no current item is set, so that the
  // merge button is disabled then too.
  if (!copies_.empty()) ConflictList->setCurrentItem(ConflictList->topLevelItem(0));
  SelectionChanged();
}

const ConflictCopy* TSyncConflictsFrm::Selected() const {
  // With no current item, indexOfTopLevelItem gives -1, and the bounds check turns that into null.
  const int row = ConflictList->indexOfTopLevelItem(ConflictList->currentItem());
  return row >= 0 && row < int(copies_.size()) ? &copies_[size_t(row)] : nullptr;
}

void TSyncConflictsFrm::SelectionChanged() {
  const ConflictCopy* copy = Selected();
  // Merging is offered only for a copy of the library file of the library open in the workspace,
  // and only when that library is writable. A library-file copy that fails this gets a tooltip
  // saying why.
  const bool mergeable = copy && copy->kind == ConflictCopy::Kind::Library &&
                         copy->library == workspace_.LibraryName() && !workspace_.ReadOnlyLibrary();
  btnMerge->setEnabled(mergeable);
  btnMerge->setToolTip(
      copy && copy->kind == ConflictCopy::Kind::Library && !mergeable ? "只能合并工作区中打开的信息库的副本" : "");
}

void TSyncConflictsFrm::MergeClick() {
  // The list is filled again after the merge question, so it shows what is found afterwards.
  if (const ConflictCopy* copy = Selected()) workspace_.MergeLibraryCopy(copy->copy);
  Fill();
}

// ---- the workspace's side ----

void TTxtFrm::N_SyncConflictsClick() {
  TSyncConflictsFrm window(*this, this);
  ExecDialog(window, "TSyncConflictsFrm");
}

void TTxtFrm::LookForConflicts() {
  // Does nothing without an open library, or once the window is closed.
  if (!Lib() || closed_) return;
  // A read-only library takes in none of its copies, but its copies are still counted below.
  if (!ReadOnlyLibrary()) TakeInConflictCopies(*Lib());
  JoinCatalogueConflictCopies();
  // The data folder's copies and the open library's; other libraries' document
  // folders are looked into when their library opens, or by the window.
  std::vector<ConflictCopy> copies = FindDataFolderConflictCopies(DataDir()).value_or(std::vector<ConflictCopy>{});
  // Copies of the library file are left out: they wait in the window to be merged.
  for (ConflictCopy& copy : FindLibraryConflictCopies(DataDir(), LibraryName()))
    if (copy.kind != ConflictCopy::Kind::Library) copies.push_back(std::move(copy));
  std::set<std::string> found;
  for (const ConflictCopy& copy : copies) found.insert(copy.copy);
  // Each set of copies is told once, and stays told until it changes.
  if (found == toldConflicts_) return;
  toldConflicts_ = std::move(found);
  if (App().MainFrm)
    App().MainFrm->ShowNotice(
        copies.empty() ? "" : "发现 " + std::to_string(copies.size()) + " 个同步冲突副本（数据管理 → 同步冲突...）");
}

void TTxtFrm::MergeLibraryCopy(const std::string& copyFile) {
  if (!Lib() || ReadOnlyLibrary()) return;
  // An unreadable copy is reported with the plan's reason, and nothing is asked.
  const MergePlan plan = PlanMerge(*Lib(), copyFile);
  if (!plan.Readable()) {
    ShowMessage("冲突副本无法读取：\n" + copyFile + "\n" + plan.why, kTitleMorv, MsgIcon::Error);
    return;
  }
  ChoiceRequest question;
  question.text = PlanText(LibraryName(), plan);
  question.title = "同步冲突";
  question.icon = MsgIcon::Question;
  // Choose returns the button's index: 0 merges and is the default, 2 keeps the current library,
  // and 1, the Esc button, or any other answer does nothing.
  question.buttons = {"合并", "以后再说", "保留当前"};
  question.defaultButton = 0;
  question.escapeButton = 1;
  std::string why;
  switch (GetPrompts().Choose(question)) {
    case 0:
      if (!ApplyMerge(*Lib(), plan, why)) ShowMessage("合并失败：\n" + why, kTitleMorv, MsgIcon::Error);
      break;
    case 2:
      if (!KeepCurrent(*Lib(), plan, why))
        ShowMessage("冲突副本无法保存为历史版本：\n" + why, kTitleMorv, MsgIcon::Error);
      break;
    default:
      break;
  }
  // Looking again updates the notice to the copies that are left.
  LookForConflicts();
}
