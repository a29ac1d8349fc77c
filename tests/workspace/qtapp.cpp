/*
 * Creates the one QApplication that widget tests need, only if none exists yet.
 */
#include <QApplication>

#include "workspacefixture.h"

void EnsureQtApp() {
  // These are static because QApplication keeps the argc and argv it is given for as long as it
  // lives.
  static int argc = 1;
  static char name[] = "workspace-test";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}
