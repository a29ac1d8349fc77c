/*
 * Asks Qt's main event loop to return with status zero.
 */
#include "shell/appexit.h"

#include <QCoreApplication>

void EndApplication() { QCoreApplication::exit(0); }
