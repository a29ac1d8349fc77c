#include "qtapp.h"

#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <filesystem>
#include <string>

namespace {

// The user's own cache and settings stay untouched: the previews and preferences of a
// test run go to a folder of the run's own, removed at its end.
void PrivateUserFolders() {
  static std::string folder = QDir::tempPath().toStdString() + "/pellico-test-home-XXXXXX";
  if (!::mkdtemp(folder.data())) return;
  ::setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
}

}  // namespace

void EnsureQtApp() {
  static int argc = 1;
  static char name[] = "pellico-test";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return;
  PrivateUserFolders();
  new QApplication(argc, argv);
}
