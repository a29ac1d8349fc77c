// Opening the workspace window from the main window.
#pragma once

class QMdiArea;

// Creates the workspace window TTxtFrm for CurGcOb and CurCodeList as a maximised
// child of the area and shows it; App().TxtFrm then refers to it.
void OpenWorkspaceWindow(QMdiArea* area);
