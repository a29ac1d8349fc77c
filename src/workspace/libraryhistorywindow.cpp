#include "workspace/libraryhistorywindow.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "cataloguecore/catalogue.h"
#include "cataloguecore/librarynames.h"
#include "library/library.h"
#include "library/librarymoment.h"
#include "library/versioncapture.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "shell/appstate.h"
#include "shell/dialogbutton.h"
#include "shell/modal.h"
#include "workspace/versiontexts.h"
#include "workspace/workspacewindow.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// "信息库「甲」2026-01-02 09:30:00 时", as the questions and messages name a moment.
std::string Named(const Library& lib, const Version& moment) {
  return "信息库「" + lib.Name() + "」" + LocalTimeText(moment.time) + " 时";
}

// The name shown as an example for a library made of the moment: "甲(2026-01-02 0930)".
std::string OfferedName(const Library& lib, const Version& moment) {
  return lib.Name() + "(" + QDateTime::fromSecsSinceEpoch(moment.time).toString("yyyy-MM-dd hhmm").toStdString() + ")";
}

// The documents the moment could not give as they were then, a group for each way;
// empty when there are none.
std::string ReportText(const MomentReport& report) {
  std::string text;
  const auto group = [&text](const char* heading, const std::vector<std::string>& names) {
    if (names.empty()) return;
    if (!text.empty()) text += "\n\n";
    text += heading;
    for (const std::string& name : names) text += "\n" + name;
  };
  group("以下文档那时的版本已被精简，已还原为最接近的较早版本：", report.older);
  group("以下文档没有那时的版本，保留了现有内容或最早的版本：", report.later);
  group("以下文档没有任何内容可还原：", report.none);
  return text;
}

// Whether a new library may take the name in the data folder: the catalogue's rules
// (which tell their own refusal), and no library of that name listed or there.
bool NameFree(const Catalogue& catalogue, const std::string& dataDir, const std::string& name) {
  if (!CheckLibraryName(name)) return false;
  if (catalogue.Find(name) < 0 && !FileExists(dataDir + name + ".xxk") && !FolderExists(dataDir + name + "/"))
    return true;
  ShowMessage("已有名为「" + name + "」的信息库，请换一个名称。", kTitleMorv, MsgIcon::Warning);
  return false;
}

}  // namespace

TLibraryHistoryFrm::TLibraryHistoryFrm(Library& lib, std::function<void()> replaced, QWidget* parent)
    : QDialog(parent), lib_(lib), replaced_(std::move(replaced)) {
  setObjectName("LibraryHistoryFrm");
  setWindowTitle(Text("信息库历史 - " + lib.Name()));

  Moments = new QTreeWidget(this);
  Moments->setObjectName("Moments");
  Moments->setRootIsDecorated(false);
  Moments->setUniformRowHeights(true);
  Moments->setHeaderLabels({"时间", "大小", "标签"});
  Moments->setAccessibleName(Text("信息库历史 - " + lib.Name()));
  Moments->header()->setStretchLastSection(true);
  for (const int column : {0, 1}) Moments->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  connect(Moments, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });

  btnRestore = DialogButton(this, "btnRestore", "还原到此时");
  btnSaveAsNew = DialogButton(this, "btnSaveAsNew", "另存为新信息库");
  btnClose = DialogButton(this, "btnClose", "关闭");
  connect(btnRestore, &QPushButton::clicked, this, [this] { btnRestoreClick(); });
  connect(btnSaveAsNew, &QPushButton::clicked, this, [this] { btnSaveAsNewClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { done(kModalCancel); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnRestore);
  buttons->addWidget(btnSaveAsNew);
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Moments, 1);
  layout->addLayout(buttons);
  resize(520, 360);
  RefreshList();
}

void TLibraryHistoryFrm::RefreshList() {
  const Version* selected = Selected();
  const int32_t keep = selected ? selected->k : 0;
  moments_ = lib_.Versions().Versions(kLibraryVersionId);

  ListVersions(*Moments, moments_, keep, [](const Version& moment) {
    return QStringList{Text(LocalTimeText(moment.time)), SizeText(moment.size), Text(moment.label)};
  });
  UpdateButtons();
}

const Version* TLibraryHistoryFrm::Selected() const { return SelectedVersion(*Moments, moments_); }

void TLibraryHistoryFrm::UpdateButtons() {
  const bool selected = Selected() != nullptr;
  btnRestore->setEnabled(selected && !lib_.ReadOnly());
  // With the application folder held by another program no library is made in it.
  btnSaveAsNew->setEnabled(selected && App().GcList && !App().ReadOnly);
}

void TLibraryHistoryFrm::btnRestoreClick() {
  const Version* moment = Selected();
  if (!moment || lib_.ReadOnly()) return;
  const int32_t k = moment->k;
  const std::string named = Named(lib_, *moment);
  if (ShowMessage("确定要把" + named +
                      "的样子还原回来吗？\n信息库和文档现在的样子会先保存到历史中，"
                      "还原之后也可以在这个窗口中再还原回来。",
                  kTitleMorv, MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No) != MsgAnswer::Yes)
    return;
  const TCodeList* shown = &lib_.Records();
  MomentReport report;
  std::string why;
  const bool restored = RestoreLibraryTo(lib_, k, report, why);
  // A restore that failed after its save has put the moment's records in place too.
  if (&lib_.Records() != shown) replaced_();
  // Kept first, the present is the newest moment now.
  RefreshList();
  const std::string told = ReportText(report);
  if (!restored)
    ShowMessage("还原" + named + "的样子失败：\n" + why, kTitleMorv, MsgIcon::Error);
  else if (!told.empty())
    ShowMessage("已还原" + named + "的样子。\n\n" + told, kTitleMorv, MsgIcon::Information);
}

void TLibraryHistoryFrm::btnSaveAsNewClick() {
  const Version* moment = Selected();
  Catalogue* catalogue = App().GcList.get();
  if (!moment || !catalogue) return;
  // Nothing is offered in the box, only shown as an example: 取消 answers what the
  // box offered, which must be nothing. A refused name ends it too.
  const std::string name = GetPrompts().InputBox(
      "另存为新信息库", "新信息库的名称（例如：" + OfferedName(lib_, *moment) + "）：", std::string());
  if (name.empty() || !NameFree(*catalogue, lib_.DataDir(), name)) return;
  MomentReport report;
  std::string why;
  if (!WriteLibraryAt(lib_, moment->k, lib_.DataDir(), name, report, why)) {
    ShowMessage("无法把" + Named(lib_, *moment) + "的样子另存为新信息库「" + name + "」：\n" + why, kTitleMorv,
                MsgIcon::Error);
    return;
  }
  // Listed at the top, as a new library is; a catalogue that cannot be written says so.
  catalogue->Add(name);
  catalogue->Save();
  const std::string told = ReportText(report);
  ShowMessage("已把" + Named(lib_, *moment) + "的样子另存为新信息库「" + name + "」，可以在信息库台帐中打开。" +
                  (told.empty() ? "" : "\n\n" + told),
              kTitleMorv, MsgIcon::Information);
}

void TTxtFrm::N_LibraryHistoryClick() {
  if (!Lib()) return;
  TLibraryHistoryFrm window(
      *Lib(), [this] { ShowReplacedRecords(); }, this);
  ExecDialog(window, "TLibraryHistoryFrm");
}

#include "moc_libraryhistorywindow.cpp"
