// The application of the window benchmarks: it times every event handled outside
// another, and keeps the longest while measuring, which is what the user waits.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <string>

class TimingApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_++ > 0) return Finish(QApplication::notify(receiver, event));
    QElapsedTimer timer;
    timer.start();
    const bool handled = QApplication::notify(receiver, event);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (measuring && ms > longestMs) {
      longestMs = ms;
      longest =
          QString("event %1 to %2").arg(int(event->type())).arg(receiver->metaObject()->className()).toStdString();
    }
    return Finish(handled);
  }
  bool measuring = false;
  double longestMs = 0;
  std::string longest;  // which event it was

 private:
  bool Finish(bool handled) {
    --depth_;
    return handled;
  }
  int depth_ = 0;
};
