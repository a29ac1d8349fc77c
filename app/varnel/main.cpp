// Varnel: the document manager. Sets up fonts and Qt's translations, registers the
// record classes, installs the Qt prompts seam and the store's windows, and runs the
// main window.
#include <QApplication>
#include <QIcon>

#include "mainwindow/mainwindow.h"
#include "platform/prompts.h"
#include "shell/appsetup.h"
#include "shell/qtprompts.h"
#include "shell/qtstoreui.h"
#include "store/records.h"
#include "store/storefile.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Pellico");
  QApplication::setWindowIcon(QIcon(":/pellico.png"));
  SetUpApplication(app);
  RegisterRecordClasses();

  QtPrompts prompts;
  SetPrompts(&prompts);
  QtStoreUi storeUi;
  SetStoreUi(&storeUi);

  TMainFrm mainFrm;
  mainFrm.showMaximized();
  const int result = QApplication::exec();
  SetStoreUi(nullptr);
  SetPrompts(nullptr);
  return result;
}
