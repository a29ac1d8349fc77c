/*
 * Runs the updater window. The constructor builds the layout and wires both buttons, then
 * FormCreate fills the process-wide UpdateGlobals with fresh lists and a download object run
 * through DownloadWindow. The install button passes those globals to InstallRelease, which reports
 * progress through a callback. Closing the window calls FreeGlobals, so the globals last only as
 * long as the window is open.
 */
#include "update/updatewindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/fsops.h"
#include "platform/prompts.h"
#include "update/downloadwindow.h"
#include "update/releaseinstall.h"
#include "update/updatecheck.h"
#include "update/updateglobals.h"
#include "update/updatelist.h"

namespace {

// The accessible name repeats the caption, so screen readers announce the same text.
QPushButton* NamedButton(const char* caption, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setAccessibleName(button->text());
  button->setMinimumWidth(110);
  return button;
}

}  // namespace

TF_Update::TF_Update(const std::string& appDir, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ProBar(new QProgressBar(this)),
      bbtnUpdate(NamedButton("开始升级", this)),
      bbtnRunSoft(NamedButton("运行软件", this)),
      DownloadWindow(new TFrmDownload(this)),
      AppDir(appDir) {
  setObjectName("TF_Update");
  setWindowTitle(QString::fromUtf8("Pellico软件升级"));
  setFixedSize(491, 137);
  ProBar->setObjectName("ProBar");
  ProBar->setAccessibleName(QString::fromUtf8("升级进度"));
  ProBar->setMinimum(0);
  bbtnUpdate->setObjectName("bbtnUpdate");
  bbtnRunSoft->setObjectName("bbtnRunSoft");

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(bbtnUpdate);
  buttons->addSpacing(40);
  buttons->addWidget(bbtnRunSoft);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch();
  layout->addLayout(buttons);
  layout->addStretch();
  layout->addWidget(ProBar);

  connect(bbtnUpdate, &QPushButton::clicked, this, &TF_Update::bbtnUpdateClick);
  connect(bbtnRunSoft, &QPushButton::clicked, this, &TF_Update::bbtnRunSoftClick);
  // FormCreate runs last because it needs ProBar to exist and the buttons to be wired first.
  FormCreate();
}

void TF_Update::FormCreate() {
  TUpdateGlobals& g = UpdateGlobals();
  // Fresh containers replace any the globals still held.
  g.UpdateList = std::make_unique<std::vector<std::string>>();
  g.DeleteList = std::make_unique<std::vector<std::string>>();
  g.DownFile = std::make_unique<TDownFile>();
  g.DownFile->SetRunner(DownloadWindow);
  ReadUpdateList();
  // One step for starting plus one for each listed file. With 3 files the maximum is 4, and the
  // click sets 1 before any file starts.
  ProBar->setMaximum(static_cast<int>(g.UpdateList->size()) + 1);
}

void TF_Update::ReadUpdateList() {
  TUpdateGlobals& g = UpdateGlobals();
  ::ReadUpdateList(AppDir, *g.DeleteList, *g.UpdateList);
}

void TF_Update::bbtnUpdateClick() {
  TUpdateGlobals& g = UpdateGlobals();
  // Does nothing if FormCreate has not set up the download object.
  if (!g.DownFile) return;
  // Both buttons stay disabled while InstallRelease runs, so neither a second install nor the
  // close from 运行软件 can start part way through.
  bbtnUpdate->setEnabled(false);
  bbtnRunSoft->setEnabled(false);
  ProBar->setValue(1);
  const InstallOutcome outcome =
      InstallRelease(AppDir, *g.DownFile, *g.DeleteList, *g.UpdateList, [this](size_t started, size_t total) {
        // The maximum is reset on each report because total need not match the list read at
        // startup. With started 2 and total 3 the bar shows 3 of 4.
        ProBar->setMaximum(static_cast<int>(total) + 1);
        ProBar->setValue(static_cast<int>(started) + 1);
      });
  // A cancelled install empties the bar; any other outcome leaves the last reported step on show.
  if (outcome.cancelled) ProBar->setValue(0);
  bbtnUpdate->setEnabled(true);
  bbtnRunSoft->setEnabled(true);
}

void TF_Update::bbtnRunSoftClick() {
  const std::string manager = JoinPath(AppDir, kManagerProgram);
  // If the program file is missing, nothing is said and the window stays open.
  if (!FileExists(manager)) return;
  if (!GetPrompts().ShellOpen(manager)) {
    ShowMessage("无法启动 " + manager + "。", kTitleUpdater, MsgIcon::Error);
    return;
  }
  // The window closes only after a successful launch; closeEvent then frees the globals.
  close();
}

void TF_Update::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TF_Update::FormClose() { FreeGlobals(); }
