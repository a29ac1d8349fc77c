#include "workspace/checkwindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "library/check.h"
#include "library/docfiles.h"
#include "library/library.h"
#include "library/recyclebin.h"
#include "library/versioncapture.h"
#include "platform/prompts.h"
#include "shell/dialogbutton.h"
#include "shell/modal.h"
#include "store/savefailure.h"
#include "workspace/workspacewindow.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// What a row's actions act on, kept in its first column.
constexpr int kRecordRole = Qt::UserRole;        // the record it names, when it names one
constexpr int kInFolderRole = Qt::UserRole + 1;  // it names a file of the document folder, there or missing
constexpr int kOrphanRole = Qt::UserRole + 2;    // the file no record names

const TCodeOb* RecordOf(const QTreeWidgetItem* row) {
  return row ? reinterpret_cast<const TCodeOb*>(row->data(0, kRecordRole).value<quintptr>()) : nullptr;
}

// A row of what a kind found: name, where it is, its file, its id.
QTreeWidgetItem* AddEntry(QTreeWidgetItem* group, const Library& lib, const CheckEntry& entry) {
  const std::string where = !entry.folder           ? ""
                            : entry.folder->empty() ? lib.Name()
                                                    : lib.Name() + " / " + *entry.folder;
  return new QTreeWidgetItem(group, {Text(entry.name.value_or("")), Text(where), Text(entry.file),
                                     entry.id ? QString::number(*entry.id) : QString()});
}

// The actions each kind of finding offers.
void Offer(QTreeWidgetItem* row, const ScannedRecord& found) {
  row->setData(0, kRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(found.record)));
  row->setData(0, kInFolderRole, !row->text(2).isEmpty());
}
void Offer(QTreeWidgetItem* row, const std::string& orphan) {
  row->setData(0, kInFolderRole, true);
  // Its name as it is on the disk, which need not be UTF-8.
  row->setData(0, kOrphanRole, QByteArray::fromStdString(orphan));
}
// A damaged version is in the history's store, which nobody tends by hand.
void Offer(QTreeWidgetItem*, const VersionRef&) {}

// The documents by id, the first of each id as the history keeps it (VersionedDocument).
using DocumentsById = std::map<int32_t, const TCodeOb*>;

// A row of a damaged version: its document (the library file for the library's own
// versions) and which version, the file it was taken from.
CheckEntry VersionEntry(Library& lib, const DocumentsById& documents, const VersionRef& damaged) {
  CheckEntry entry;
  std::string name = "信息库文件";
  if (damaged.id != kLibraryVersionId) {
    entry.id = damaged.id;
    const auto document = documents.find(damaged.id);
    name = document == documents.end() ? "" : document->second->Mc;
  }
  entry.name = name + "（版本 " + std::to_string(damaged.k) + "）";
  for (const Version& version : lib.Versions().Versions(damaged.id))
    if (version.k == damaged.k) entry.file = version.file;
  return entry;
}

// "修复将：…", one line for each kind of change, then what stays as it is.
std::string RepairQuestion(const Library& lib, const RepairPlan& plan) {
  std::string text = "修复将：";
  if (!plan.adoptions.empty())
    text += "\n· 把 " + std::to_string(plan.adoptions.size()) + " 个没有记录的文件作为文档收入顶层文件夹「" +
            kFoundFolderName + "」";
  const auto atEnd = std::count_if(plan.newIds.begin(), plan.newIds.end(),
                                   [](const TCodeOb* record) { return record->ID >= kIdCeiling; });
  const auto repeated = static_cast<std::ptrdiff_t>(plan.newIds.size()) - atEnd;
  if (repeated > 0) text += "\n· 给 " + std::to_string(repeated) + " 个编号重复的文档新的编号和各自的文件";
  if (atEnd > 0) text += "\n· 给 " + std::to_string(atEnd) + " 个编号接近尽头的文档新的编号和各自的文件";
  if (plan.counter)
    text +=
        std::string(*plan.counter > CounterOf(lib.Records()) ? "\n· 把编号计数器提高到 " : "\n· 把编号计数器改为 ") +
        std::to_string(*plan.counter);
  return text + "\n\n修复前的信息库文件保留在它旁边，名为“" + lib.Name() +
         ".xxk.before-repair-日期-时间”；修复后信息库立即保存，撤销的记录清空。"
         "缺少文件的文档和不能作为文件名的名称保持原样。\n是否修复?";
}

}  // namespace

TCheckFrm::TCheckFrm(Library& lib, QWidget* parent) : QDialog(parent), lib_(lib) {
  setObjectName("CheckFrm");
  setWindowTitle(Text("检查信息库 - " + lib.Name()));

  lblSummary = new QLabel(this);
  lblSummary->setObjectName("lblSummary");
  lblSummary->setWordWrap(true);
  lblSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);

  Findings = new QTreeWidget(this);
  Findings->setObjectName("Findings");
  Findings->setHeaderLabels({"名称", "位置", "文件", "编号"});
  Findings->setAccessibleName("检查结果");
  // Whole texts: the columns take the width of their widest text, and the list
  // scrolls sideways when they are wider than the window.
  Findings->setTextElideMode(Qt::ElideNone);
  Findings->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  Findings->header()->setStretchLastSection(true);
  connect(Findings, &QTreeWidget::itemSelectionChanged, this, [this] { EnableRowActions(); });

  btnShowNode = DialogButton(this, "btnShowNode", "在树中选中");
  btnOpenFolder = DialogButton(this, "btnOpenFolder", "打开所在文件夹");
  btnToBin = DialogButton(this, "btnToBin", "移到回收站");
  btnRepair = DialogButton(this, "btnRepair", "修复");
  btnClose = DialogButton(this, "btnClose", "关闭");
  connect(btnShowNode, &QPushButton::clicked, this, [this] { btnShowNodeClick(); });
  connect(btnOpenFolder, &QPushButton::clicked, this, [this] { btnOpenFolderClick(); });
  connect(btnToBin, &QPushButton::clicked, this, [this] { btnToBinClick(); });
  connect(btnRepair, &QPushButton::clicked, this, [this] { btnRepairClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { done(kModalCancel); });

  auto* rowActions = new QHBoxLayout;
  rowActions->addWidget(btnShowNode);
  rowActions->addWidget(btnOpenFolder);
  rowActions->addWidget(btnToBin);
  rowActions->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnRepair);
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblSummary);
  layout->addWidget(Findings, 1);
  layout->addLayout(rowActions);
  layout->addLayout(buttons);
  resize(680, 420);
  RefreshReport();
}

void TCheckFrm::RefreshReport() {
  const CheckReport report = CheckLibrary(lib_);
  plan_ = PlanRepair(lib_, false);
  Findings->clear();
  size_t problems = (report.counterBehind ? 1 : 0) + (report.counterOutOfRange ? 1 : 0);
  // A row for a kind with its count and what it found below it; answers the count.
  const auto group = [&](const char* caption, const auto& found, const auto& entryOf) {
    auto* row = new QTreeWidgetItem(Findings, {Text(caption + ("（" + std::to_string(found.size()) + "）"))});
    for (const auto& one : found) Offer(AddEntry(row, lib_, entryOf(one)), one);
    row->setExpanded(true);
    return found.size();
  };
  const auto finding = [&](const auto& one) { return report.Entry(one); };
  problems += group("缺少文件的文档", report.missing, finding);
  problems += group("没有记录的文件", report.orphans, finding);
  problems += group("编号重复的文档", report.duplicateIds, finding);
  problems += group("共用一个文件的文档", report.sharedFiles, finding);
  problems += group("不能作为文件名的名称", report.badNames, finding);
  new QTreeWidgetItem(
      Findings, {Text(std::string("编号计数器落后于使用中的编号（") + (report.counterBehind ? "1" : "0") + "）")});
  new QTreeWidgetItem(
      Findings, {Text(std::string("编号计数器接近编号的尽头（") + (report.counterOutOfRange ? "1" : "0") + "）")});
  // No problem of the library's, which is as sound without them; nothing repairs them.
  DocumentsById documents;
  if (!report.versionsDamaged.empty())
    for (const TCodeOb* record : DocumentsBelow(&lib_.Records())) documents.try_emplace(record->ID, record);
  group("历史版本损坏", report.versionsDamaged,
        [&](const VersionRef& damaged) { return VersionEntry(lib_, documents, damaged); });

  std::string summary = kept_.empty() ? "" : "已修复，修复前的信息库文件保存为：" + kept_ + "\n";
  summary += "信息库「" + lib_.Name() + "」共 " + std::to_string(report.records) + " 个节点，";
  if (report.Sound()) {
    summary += "记录与文档文件一致。";
  } else {
    summary += "发现 " + std::to_string(problems) + " 个问题。";
    if (lib_.ReadOnly())
      summary += "信息库是只读的，不能修复。";
    else if (plan_.Empty())
      summary += "这些问题无法自动修复，请手工处理。";
  }
  if (!report.versionsDamaged.empty())
    summary += "另有 " + std::to_string(report.versionsDamaged.size()) + " 个历史版本已损坏，不能再打开或恢复。";
  lblSummary->setText(Text(summary));
  btnRepair->setEnabled(!plan_.Empty() && !lib_.ReadOnly());
  EnableRowActions();
}

QTreeWidgetItem* TCheckFrm::SelectedRow() const {
  const QList<QTreeWidgetItem*> rows = Findings->selectedItems();
  return rows.isEmpty() ? nullptr : rows.front();
}

void TCheckFrm::EnableRowActions() {
  const QTreeWidgetItem* row = SelectedRow();
  btnShowNode->setEnabled(RecordOf(row) != nullptr);
  btnOpenFolder->setEnabled(row && row->data(0, kInFolderRole).toBool());
  btnToBin->setEnabled(row && row->data(0, kOrphanRole).isValid() && !lib_.ReadOnly());
}

void TCheckFrm::btnShowNodeClick() {
  show_ = RecordOf(SelectedRow());
  // The tree is behind this modal window: it closes so that the record can be acted on.
  if (show_) done(kModalOk);
}

void TCheckFrm::btnOpenFolderClick() {
  if (!GetPrompts().ShellOpen(lib_.Folder()))
    ShowMessage("无法打开文档文件夹：\n" + lib_.Folder(), kTitleMorv, MsgIcon::Warning);
}

void TCheckFrm::btnToBinClick() {
  const QTreeWidgetItem* row = SelectedRow();
  if (!row || !row->data(0, kOrphanRole).isValid() || lib_.ReadOnly()) return;
  const std::string file = row->data(0, kOrphanRole).toByteArray().toStdString();
  if (ShowMessage("把没有记录的文件“" + row->text(2).toStdString() +
                      "”移到信息库的回收站?\n在回收站中可以把它作为文档还原，也可以撤销这一步。",
                  kTitleMorv, MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No) != MsgAnswer::Yes)
    return;
  MoveOrphanToBin(lib_, file);
  RefreshReport();
}

void TCheckFrm::btnRepairClick() {
  if (plan_.Empty()) return;
  if (lib_.ChangedOnDisk()) {
    ShowMessage("信息库「" + lib_.Name() + "」的文件在读取之后已被其他程序修改，请先保存信息库，再修复。", kTitleMorv,
                MsgIcon::Warning);
    return;
  }
  if (ShowMessage(RepairQuestion(lib_, plan_), kTitleMorv, MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No) !=
      MsgAnswer::Yes)
    return;
  std::string kept;
  switch (RepairAndSave(lib_, plan_, &kept)) {
    case RepairOutcome::Repaired:
      kept_ = kept;
      break;
    case RepairOutcome::NotSaved:
      TellSaveFailure("信息库“" + lib_.Name() + "”保存失败！");
      break;
    case RepairOutcome::NotKept:
      ShowMessage("无法保留修复前的信息库文件，信息库未做任何修改：\n" + lib_.File(), kTitleMorv, MsgIcon::Error);
      break;
    default:
      break;
  }
  RefreshReport();
}

void TTxtFrm::N_CheckLibraryClick() {
  if (!Lib()) return;
  TCheckFrm window(*Lib(), this);
  ExecDialog(window, "TCheckFrm");
  if (const TCodeOb* record = window.RecordToShow()) ShowRecord(record);
}

#include "moc_checkwindow.cpp"
