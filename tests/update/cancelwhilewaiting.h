// Presses 取消 of a download window while its download waits, from a timer that
// fires every 20 ms on the interface thread: the ticks show that the event loop kept
// running while the download ran.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

class QWidget;

class CancelWhileWaiting {
 public:
  // After ticksBeforeCancel ticks, presses 取消 of the download window of owner.
  CancelWhileWaiting(QWidget& owner, int ticksBeforeCancel);

  int ticks = 0;
  // When 取消 was pressed: the window was up, modal to the whole program, with the
  // busy cursor shown.
  bool windowWasUp = false;
  // Milliseconds since 取消 was pressed; -1 before.
  qint64 MsSinceCancel() const { return sinceCancel_.isValid() ? sinceCancel_.elapsed() : -1; }

 private:
  QTimer timer_;
  QElapsedTimer sinceCancel_;
};
