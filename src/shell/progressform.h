// The progress window of a store operation: a small tool window on top of the
// others, centred on the screen, with a label and a blue bar.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

class TFrmProgress : public QWidget {
  Q_OBJECT
 public:
  TFrmProgress();

  QLabel* Label1;
  QProgressBar* Gauge1;

  void SetLabel(const QString& text);  // and repaint
  void ShowCentred();                  // show and repaint
  void Step();                         // one step, never past the maximum

 private:
  // The store runs to completion on the user-interface thread: the window is
  // painted here, without timers or user input getting a turn.
  void PaintNow();
};
