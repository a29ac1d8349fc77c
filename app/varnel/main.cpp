// Varnel: the document manager. Sets up fonts and Qt's translations, registers the
// record classes, installs the Qt prompts seam and the store's windows, claims the
// application folder (one Varnel per folder) and runs the main window.
#include <QApplication>
#include <QIcon>

#include "mainwindow/mainwindow.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "shell/appsetup.h"
#include "shell/qtprompts.h"
#include "shell/qtstoreui.h"
#include "shell/singleinstance.h"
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

  const std::string appDir = ExecutableDir();
  SingleInstance instance(appDir);
  int result = 0;
  if (StartOnFolder(instance)) {
    TMainFrm mainFrm(appDir);
    instance.Serve([&mainFrm] { ComeToFront(mainFrm); });
    mainFrm.showMaximized();
    result = QApplication::exec();
  }
  SetStoreUi(nullptr);
  SetPrompts(nullptr);
  return result;
}
