/*
 * Lists the files whose content could not be read, in a modal dialog. The constructor builds one
 * row for each UnreadableFile with its name and reason. ShowUnreadable creates the dialog on the
 * stack and runs it through ExecDialog, so the dialog lives only while it is shown.
 */
#include "workspace/unreadablewindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/fsops.h"
#include "platform/prompts.h"
#include "shell/dialogbutton.h"
#include "shell/modal.h"

TUnreadableFrm::TUnreadableFrm(const std::vector<UnreadableFile>& files, QWidget* parent) : QDialog(parent) {
  setObjectName("UnreadableFrm");
  setWindowTitle("无法读取的文档");
  auto* summary = new QLabel(
      QString::number(files.size()) + " 个文档的内容无法读取，搜索只能按名称找到它们。文件改动后会再读一次。", this);
  summary->setWordWrap(true);

  Files = new QTreeWidget(this);
  Files->setObjectName("Files");
  Files->setAccessibleName("无法读取的文档");
  Files->setHeaderLabels({"文件", "原因"});
  Files->setRootIsDecorated(false);
  // Only the first column stretches, so the file name takes the spare width and the reason column
  // keeps its own size.
  Files->header()->setStretchLastSection(false);
  Files->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  for (const UnreadableFile& file : files) {
    auto* row = new QTreeWidgetItem(
        Files, {QString::fromStdString(file.file), file.reason == UnreadableFile::TimedOut ? "超时" : "无法读取"});
    row->setToolTip(0, QString::fromStdString(file.file));
  }

  btnClose = DialogButton(this, "btnClose", "关闭");
  // Closing ends the dialog with kModalCancel.
  connect(btnClose, &QPushButton::clicked, this, [this] { done(kModalCancel); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary);
  layout->addWidget(Files, 1);
  layout->addLayout(buttons);
  resize(520, 360);
}

void ShowUnreadable(const std::vector<UnreadableFile>& files, QWidget* parent) {
  TUnreadableFrm window(files, parent);
  ExecDialog(window, "TUnreadableFrm");
}
