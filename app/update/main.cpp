// Update: installs the signed release named by "Update.txt" in its own folder.
#include <QApplication>

#include "platform/fsops.h"
#include "platform/prompts.h"
#include "shell/appsetup.h"
#include "shell/qtprompts.h"
#include "update/updatewindow.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  SetUpApplication(app);
  QtPrompts prompts;
  SetPrompts(&prompts);
  TF_Update window(ExecutableDir());
  window.show();
  const int result = app.exec();
  SetPrompts(nullptr);
  return result;
}
