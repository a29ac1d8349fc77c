// Ending the program from inside a command (the ledger's "退出系统", a failed
// login): the event loops stop and the main window is destroyed without its close
// handling, so nothing more is written.
#pragma once

void EndApplication();
