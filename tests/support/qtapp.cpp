#include "qtapp.h"

#include <QApplication>

void EnsureQtApp() {
  static int argc = 1;
  static char name[] = "pellico-test";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}
