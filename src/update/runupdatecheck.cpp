// Kept in a file of its own: it reads the process-wide state of Varnel (App(), from
// pellico_shellbase), so only a program that links the shell pulls it in; the rest
// of pellico_update stays free of Qt.
#include "shell/appstate.h"
#include "update/downfile.h"
#include "update/updatecheck.h"

void RunUpdateCheck(const std::function<void()>& closeMainWindow) {
  AppState& app = App();
  TDownFile ownDownloader;
  CheckForUpdate(app.AppDir, app.DownFile ? *app.DownFile : ownDownloader, closeMainWindow);
}
