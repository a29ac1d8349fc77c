// Varnel: the document manager. Sets up fonts and Qt's translations, registers the
// record classes, installs the Qt prompts seam and the store's windows, finds the
// application folder (its own, or the user's data folder when installed), claims it
// (one Varnel per folder) and runs the main window.
#include <QApplication>
#include <QIcon>

#include "library/programfolders.h"
#include "mainwindow/mainwindow.h"
#include "platform/prompts.h"
#include "shell/appsetup.h"
#include "shell/qtprompts.h"
#include "shell/qtstoreui.h"
#include "shell/singleinstance.h"
#include "store/records.h"
#include "store/storefile.h"

namespace {

// Claims the application folder and runs the main window on it.
int RunManager(const ProgramFolders& folders) {
  std::string error;
  if (!PrepareDataFolder(folders, &error)) {
    ShowMessage(error, "Pellico", MsgIcon::Error);
    return 1;
  }
  SingleInstance instance(folders.dataDir);
  if (!StartOnFolder(instance)) return 0;
  TMainFrm mainFrm(folders);
  instance.Serve([&mainFrm] { ComeToFront(mainFrm); });
  instance.WatchLock([&instance](const LockHolder& holder) { LockArrivedFromElsewhere(instance, holder); });
  mainFrm.showMaximized();
  return QApplication::exec();
}

}  // namespace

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

  const int result = RunManager(LocateProgramFolders());
  SetStoreUi(nullptr);
  SetPrompts(nullptr);
  return result;
}
