/*
 * Wraps a TVersionsPanel in a dialog with a close button. N_VersionsClick opens it for the
 * selected record only after checking that the record is a document and is the one whose history
 * the library keeps under its id.
 */
#include "workspace/versionswindow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/versioncapture.h"
#include "platform/prompts.h"
#include "shell/dialogbutton.h"
#include "shell/modal.h"
#include "workspace/versionspanel.h"
#include "workspace/workspacewindow.h"

TVersionsFrm::TVersionsFrm(Library& lib, const TCodeOb& document, QWidget* parent) : QDialog(parent) {
  setObjectName("VersionsFrm");
  setWindowTitle(QString::fromStdString("历史版本 - " + document.Mc));
  Panel = new TVersionsPanel(false, this);
  // The panel's widgets are copied to the window's own members so they can also be reached through
  // the window.
  Versions = Panel->Versions;
  btnOpen = Panel->btnOpen;
  btnRestore = Panel->btnRestore;
  btnSaveAs = Panel->btnSaveAs;
  btnLabel = Panel->btnLabel;
  btnDelete = Panel->btnDelete;
  btnClose = DialogButton(this, "btnClose", "关闭");
  connect(btnClose, &QPushButton::clicked, this, [this] { done(kModalCancel); });

  auto* closeRow = new QHBoxLayout;
  closeRow->addStretch(1);
  closeRow->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel, 1);
  layout->addLayout(closeRow);
  resize(620, 380);
  // Called last, with sweep, so the list reflects the file's present content when the window
  // opens.
  Panel->ShowDocument(&lib, &document, true);
}

void TTxtFrm::N_VersionsClick() {
  const TCodeOb* record = NodeRecord(SelectedNode());
  // Without an open library, the command does nothing and shows no message.
  if (!Lib()) return;
  if (!record || !record->IsDocument()) {
    ShowMessage("请选择一个文档，再查看它的历史版本！", kTitleMorv);
    return;
  }
  // The history is kept by id: a document whose id another carries first would be
  // shown, and restored over, with that one's.
  if (VersionedDocument(*Lib(), record->ID) != record) {
    ShowMessage("这个文档的编号与另一个文档重复，请先用“检查信息库...”修复。", kTitleMorv, MsgIcon::Warning);
    return;
  }
  TVersionsFrm window(*Lib(), *record, this);
  ExecDialog(window, "TVersionsFrm");
}

#include "moc_versionswindow.cpp"
