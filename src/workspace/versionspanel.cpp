/*
 * Shows one document's versions from the library's VersionStore and acts on the selected one.
 * ShowDocument and RefreshList set the document and call List, which fills versions_ and the
 * QTreeWidget in the same order, so a row's index is also its version's index. UpdateButtons then
 * enables each action from the selection, the library's read-only flag and presentSha256_. Each
 * action reads the selected version, asks or writes, and reports any error through ShowMessage.
 * The writing actions end with RefreshList so that the list follows the store.
 */
#include "workspace/versionspanel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "library/docfiles.h"
#include "library/library.h"
#include "library/versioncapture.h"
#include "platform/filestamp.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "shell/appstate.h"
#include "shell/dialogbutton.h"
#include "workspace/docfilters.h"
#include "workspace/nodecommands.h"
#include "workspace/versiontexts.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

QString SourceText(VersionSource source) {
  switch (source) {
    case VersionSource::Open:
      return "打开前";
    case VersionSource::Change:
      return "修改";
    case VersionSource::Sweep:
      return "扫描";
    case VersionSource::Restore:
      return "恢复前";
    case VersionSource::Save:
      return "保存";
  }
  // Reached only for a value outside the listed sources, which gets an empty cell.
  return {};
}

// "合同 (版本 3).docx": the name a version's content is written out under.
std::string CopyName(const std::string& document, const Version& version) {
  return document + " (版本 " + std::to_string(version.k) + ")" + FileExtensionOf(version.file);
}

// The folder of the read-only copies 打开 writes.
std::string CopiesFolder() {
  // This lies under the system temporary folder, which other users share; that is why MadePrivate
  // checks it before any copy is written.
  return QStandardPaths::writableLocation(QStandardPaths::TempLocation).toStdString() + "/Pellico 版本";
}
// Makes the folder, owner-only. The temporary folder is shared and a copy is written
// through links, so it must be a real folder of this user's own.
bool MadePrivate(const std::string& folder, std::string& why) {
  struct stat made {};
  if (!CreateFolder(folder)) {
    why = LastFileError();
    return false;
  }
  // lstat does not follow a link, so a link, a non-folder or a folder of another owner at this
  // name fails here. chmod runs only after these checks pass, and a failing chmod fails as well.
  if (::lstat(folder.c_str(), &made) != 0 || !S_ISDIR(made.st_mode) || made.st_uid != ::geteuid() ||
      ::chmod(folder.c_str(), 0700) != 0) {
    why = folder + ": not a folder of this user's own";
    return false;
  }
  return true;
}
constexpr unsigned kReadOnlyCopyMode = 0444;

bool Confirmed(const std::string& question) {
  return ShowMessage(question, kTitleMorv, MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No) == MsgAnswer::Yes;
}

}  // namespace

TVersionsPanel::TVersionsPanel(bool compact, QWidget* parent) : QWidget(parent) {
  setObjectName("VersionsPanel");
  Versions = new QTreeWidget(this);
  Versions->setObjectName("Versions");
  Versions->setRootIsDecorated(false);
  Versions->setUniformRowHeights(true);
  Versions->setHeaderLabels({"时间", "大小", "来源", "标签"});
  Versions->header()->setStretchLastSection(true);
  for (const int column : {0, 1, 2}) Versions->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  connect(Versions, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(Versions, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // The row is made current first so that btnOpenClick, which reads Selected, opens the row that
    // was double-clicked.
    Versions->setCurrentItem(item);
    btnOpenClick();
  });

  btnOpen = DialogButton(this, "btnOpen", "打开");
  btnRestore = DialogButton(this, "btnRestore", "恢复");
  btnSaveAs = DialogButton(this, "btnSaveAs", "另存为...");
  btnLabel = DialogButton(this, "btnLabel", "标签...");
  btnDelete = DialogButton(this, "btnDelete", "删除版本");
  connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });
  connect(btnRestore, &QPushButton::clicked, this, [this] { btnRestoreClick(); });
  connect(btnSaveAs, &QPushButton::clicked, this, [this] { btnSaveAsClick(); });
  connect(btnLabel, &QPushButton::clicked, this, [this] { btnLabelClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  for (QPushButton* button : {btnOpen, btnRestore, btnSaveAs, btnLabel, btnDelete}) {
    if (compact) button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Versions, 1);
  layout->addLayout(buttons);
  if (compact) {
    // A few rows: the pane's details and preview keep the space.
    Versions->setMinimumHeight(Versions->fontMetrics().height() * 4);
    layout->setSpacing(2);
  }
  // Starts with no document, so the list is empty and every button is disabled until ShowDocument
  // is given one.
  ShowDocument(nullptr, nullptr);
}

void TVersionsPanel::ShowDocument(Library* lib, const TCodeOb* document, bool sweep) {
  // Without a document, lib_ stays null, and every later step takes that as no document: file_
  // stays empty, no sweep runs and List shows no rows.
  lib_ = document ? lib : nullptr;
  id_ = document ? document->ID : 0;
  name_ = document ? document->Mc : std::string();
  file_ = lib_ ? lib_->DocFile(*document) : std::string();
  Versions->setAccessibleName(QString::fromStdString("历史版本 - " + name_));
  if (sweep && lib_) SweepOne(*lib_, {id_, file_});
  // Passing 0 falls back to the first, newest, row unless a version carries k 0.
  List(0);
}

void TVersionsPanel::RefreshList() {
  const Version* selected = Selected();
  // The selection is remembered by k, not by row, because the sweep may add a newer version and
  // shift every row down.
  const int32_t keep = selected ? selected->k : 0;
  // Takes nothing in a read-only library, or when the document has no file.
  if (lib_) SweepOne(*lib_, {id_, file_});
  List(keep);
}

void TVersionsPanel::List(int32_t k) {
  versions_.clear();
  presentSha256_.clear();
  if (lib_) {
    VersionStore& store = lib_->Versions();
    versions_ = store.Versions(id_);
    // presentSha256_ is set only when the store takes its newest version as matching the file's
    // current stamp. Otherwise it stays empty and no row counts as the present content.
    if (!versions_.empty() && store.SeenAsNewest(id_, StampOf(file_))) presentSha256_ = versions_.front().sha256;
  }
  ListVersions(*Versions, versions_, k, [](const Version& version) {
    return QStringList{Text(LocalTimeText(version.time)), SizeText(version.size), SourceText(version.source),
                       Text(version.label)};
  });
  UpdateButtons();
}

const Version* TVersionsPanel::Selected() const { return SelectedVersion(*Versions, versions_); }

void TVersionsPanel::UpdateButtons() {
  const Version* version = Selected();
  const bool writes = version && lib_ && !lib_->ReadOnly();
  const bool present = version && version->sha256 == presentSha256_;
  btnOpen->setEnabled(version != nullptr);
  btnSaveAs->setEnabled(version != nullptr);
  btnLabel->setEnabled(writes);
  // Restoring what the file holds changes nothing, and the version that holds it
  // would be taken again as soon as it was deleted.
  btnRestore->setEnabled(writes && !present);
  // Deleting is refused only for the newest row when it holds the present content; an older row
  // with the same content can still be deleted.
  btnDelete->setEnabled(writes && !(present && version == &versions_.front()));
}

std::string TVersionsPanel::Named(const Version& version) const {
  return "「" + name_ + "」" + LocalTimeText(version.time) + " 的版本";
}

std::optional<std::string> TVersionsPanel::ReadVersion(const Version& version) const {
  // Assumes lib_ is set. Callers reach here only with a selected version, and List fills versions
  // only when lib_ is set.
  std::optional<std::string> content = lib_->Versions().Read(id_, version.k);
  if (!content)
    ShowMessage("无法读出" + Named(version) + "，它已损坏：\n" + lib_->Versions().Error(), kTitleMorv, MsgIcon::Error);
  return content;
}

void TVersionsPanel::btnOpenClick() {
  const Version* version = Selected();
  const std::optional<std::string> content = version ? ReadVersion(*version) : std::nullopt;
  if (!content) return;
  // Read-only, so that no one takes an edit of it for an edit of the document.
  const std::string folder = CopiesFolder();
  const std::string copy = folder + "/" + CopyName(name_, *version);
  std::string why;
  // The folder check comes first so that no copy is written into a folder this user does not own;
  // the copy itself gets mode 0444.
  if (!MadePrivate(folder, why) || !WriteFileAtomic(copy, *content, &why, kReadOnlyCopyMode)) {
    ShowMessage("无法写出版本的只读副本：\n" + copy + "\n" + why, kTitleMorv, MsgIcon::Error);
    return;
  }
  // The version's own file extension, not the document's current one, picks the program that opens
  // the copy.
  OpenInItsProgram(copy, FileExtensionOf(version->file));
}

void TVersionsPanel::btnRestoreClick() {
  const Version* version = Selected();
  if (!version ||
      !Confirmed("确定要恢复" + Named(*version) + "吗？\n文档现在的内容会先保存为一个版本，可以再恢复回来。"))
    return;
  std::string why;
  if (!RestoreVersion(*lib_, id_, version->k, why))
    ShowMessage("恢复" + Named(*version) + "失败：\n" + why, kTitleMorv, MsgIcon::Error);
  // The list is refreshed whether or not the restore worked, and the same version stays selected
  // by its k.
  RefreshList();
}

void TVersionsPanel::btnSaveAsClick() {
  const Version* version = Selected();
  const std::optional<std::string> content = version ? ReadVersion(*version) : std::nullopt;
  if (!content) return;
  const std::string ext = FileExtensionOf(version->file);
  FileDialogRequest request;
  request.title = "另存为";
  request.directory = Folders().ExportDir();
  request.filter = SaveFilterFor(ext);
  request.fileName = CopyName(name_, *version);
  // The extension keeps its leading dot, so ".docx" gives the suffix "docx"; an empty extension
  // gives no suffix.
  request.defaultSuffix = ext.empty() ? "" : ext.substr(1);
  request.confirmOverwrite = true;
  const std::optional<std::string> target = GetPrompts().SaveFile(request);
  std::string why;
  // A cancelled dialog gives no target and nothing is written. The export uses WriteFileAtomic's
  // default mode, not the read-only mode of 打开's copies.
  if (target && !WriteFileAtomic(*target, *content, &why))
    ShowMessage("另存为失败！\n" + *target + "\n" + why, kTitleMorv, MsgIcon::Error);
}

void TVersionsPanel::btnLabelClick() {
  const Version* version = Selected();
  if (!version) return;
  const std::string label = GetPrompts().InputBox("标签", "版本的标签（留空则去掉标签）：", version->label);
  // An unchanged label, including an untouched prompt, writes nothing and skips the refresh.
  if (label == version->label) return;
  if (!lib_->Versions().Label(id_, version->k, label))
    ShowMessage("无法保存标签：\n" + lib_->Versions().Error(), kTitleMorv, MsgIcon::Error);
  RefreshList();
}

void TVersionsPanel::btnDeleteClick() {
  const Version* version = Selected();
  if (!version || !Confirmed("确定要删除" + Named(*version) + "吗？删除后不能找回。")) return;
  if (!lib_->Versions().Delete(id_, version->k))
    ShowMessage("无法删除版本：\n" + lib_->Versions().Error(), kTitleMorv, MsgIcon::Error);
  // After a successful delete, the deleted k is no longer listed, so the newest row becomes
  // selected.
  RefreshList();
}

#include "moc_versionspanel.cpp"
