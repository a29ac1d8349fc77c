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
#include "library/versioncapture.h"
#include "platform/prompts.h"
#include "shell/dialogbutton.h"
#include "shell/modal.h"
#include "store/savefailure.h"
#include "workspace/workspacewindow.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// A row of what a kind found: name, where it is, its file, its id.
void AddEntry(QTreeWidgetItem* group, const Library& lib, const CheckEntry& entry) {
  const std::string where = !entry.folder           ? ""
                            : entry.folder->empty() ? lib.Name()
                                                    : lib.Name() + " / " + *entry.folder;
  new QTreeWidgetItem(group, {Text(entry.name.value_or("")), Text(where), Text(entry.file),
                              entry.id ? QString::number(*entry.id) : QString()});
}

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
  Findings->header()->setStretchLastSection(false);
  Findings->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  Findings->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  Findings->header()->setSectionResizeMode(2, QHeaderView::Stretch);

  btnRepair = DialogButton(this, "btnRepair", "修复");
  btnClose = DialogButton(this, "btnClose", "关闭");
  connect(btnRepair, &QPushButton::clicked, this, [this] { btnRepairClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { done(kModalCancel); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnRepair);
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblSummary);
  layout->addWidget(Findings, 1);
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
    for (const auto& one : found) AddEntry(row, lib_, entryOf(one));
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
}

#include "moc_checkwindow.cpp"
