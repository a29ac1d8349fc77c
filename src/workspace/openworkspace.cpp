#include "workspace/openworkspace.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "workspace/workspacewindow.h"

void OpenWorkspaceWindow(QMdiArea* area) {
  auto* frm = new TTxtFrm;
  QMdiSubWindow* sub = area->addSubWindow(frm);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->showMaximized();
  frm->MTV->setFocus();
}
