#include "workspace/fspicker.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/prompts.h"
#include "shell/appstate.h"
#include "shell/cataloguegrid.h"
#include "workspace/workspacewindow.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 354;

}  // namespace

TFsGcFrm::TFsGcFrm(TTxtFrm* txtFrm, QWidget* parent) : QDialog(parent), txtFrm_(txtFrm) {
  setObjectName("FsGcFrm");
  setWindowTitle("附属信息库台帐");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(kWidth, kHeight);

  auto* layout = new QVBoxLayout(this);
  // Narrow margins: the three columns fill the fixed width without a scroll bar.
  layout->setContentsMargins(4, 4, 4, 4);
  // The column widths sum to 379, which fits inside the 392 px that the 400 width leaves after the
  // 4 + 4 margins.
  FsFileList = new CatalogueGrid({" 信息库名称", "  建立时间", false, {30, 213, 136}}, this);
  FsFileList->setObjectName("FsFileList");
  layout->addWidget(FsFileList, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  openBit = new QPushButton("打开信息库", this);
  openBit->setObjectName("openBit");
  openBit->setDefault(true);
  openBit->setAutoDefault(true);
  closeBit = new QPushButton("关闭台帐", this);
  closeBit->setObjectName("closeBit");
  closeBit->setAutoDefault(false);
  buttons->addWidget(openBit);
  buttons->addWidget(closeBit);
  layout->addLayout(buttons);

  connect(FsFileList, &CatalogueGrid::RowChosen, this, [this] { FsFileListDblClickCell(); });
  connect(openBit, &QPushButton::clicked, this, [this] { openBitClick(); });
  connect(closeBit, &QPushButton::clicked, this, [this] { closeBitClick(); });
}

void TFsGcFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFsGcFrm::FormShow() { FsFileList->RefreshList(); }

void TFsGcFrm::FsFileListDblClickCell() { openBit->click(); }

void TFsGcFrm::closeBitClick() { done(kModalCancel); }

void TFsGcFrm::openBitClick() {
  // A failed check returns before anything changes and keeps the dialog open.
  if (!CheckLibFile(*FsFileList)) return;
  const std::string name = FsFileList->SelectedName();
  // The current secondary library is released before the load, so a load that fails leaves none
  // shown.
  txtFrm_->ShowSecondaryLibrary(nullptr);
  std::unique_ptr<Library> lib;
  // On failure the dialog stays open, with no secondary library.
  if (!LoadListedLibrary(name, lib)) return;
  // A refused password or a file gone since the check leaves an empty secondary library.
  if (!lib) lib = std::make_unique<Library>(name, DataDir(), nullptr);
  txtFrm_->ShowSecondaryLibrary(std::move(lib));
  done(kModalOk);
}

#include "moc_fspicker.cpp"
