// The one QApplication of a widget test program (offscreen under CTest).
#pragma once

void EnsureQtApp();
