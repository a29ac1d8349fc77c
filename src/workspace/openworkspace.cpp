#include "workspace/openworkspace.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "workspace/workspacewindow.h"

void OpenWorkspaceWindow(QMdiArea* area) {
  auto* frm = new TTxtFrm(App().CurLib.get());
  QMdiSubWindow* sub = area->addSubWindow(frm);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  // The child's system menu would claim Ctrl+W (its Close), which the main menu
  // gives to "导入文档(新增)": an ambiguous shortcut runs neither.
  for (QAction* action : sub->systemMenu()->actions()) action->setShortcut(QKeySequence());
  sub->showMaximized();
  frm->setFocus();
}
