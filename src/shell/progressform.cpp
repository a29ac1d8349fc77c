/*
 * Shows a small always-on-top progress window for long saves, with a label and a bar running from
 * 0 to 100. ShowCentred places it on the primary screen. SetLabel and ShowCentred repaint at once
 * through PaintNow, so the window keeps updating while the caller's own work keeps the event loop
 * busy.
 */
#include "shell/progressform.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TFrmProgress::TFrmProgress()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("FrmProgress");
  setWindowTitle("进度条");
  Label1 = new QLabel("正在存盘", this);
  Label1->setObjectName("Label1");
  Gauge1 = new QProgressBar(this);
  Gauge1->setObjectName("Gauge1");
  Gauge1->setAccessibleName("进度条");
  Gauge1->setRange(0, 100);
  Gauge1->setValue(0);
  Gauge1->setStyleSheet(
      "QProgressBar { border: 1px solid gray; background: white; text-align: center; }"
      "QProgressBar::chunk { background-color: #0000ff; }");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Gauge1);
  setFixedSize(320, 72);
}

void TFrmProgress::SetLabel(const QString& text) {
  Label1->setText(text);
  PaintNow();
}

void TFrmProgress::ShowCentred() {
  // Centres the window on the available area of the primary screen; with no primary screen, it is
  // shown where it already is.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
  show();
  raise();
  PaintNow();
}

void TFrmProgress::Step() {
  // The bar stops at its maximum, so extra calls leave it full instead of going past 100.
  if (Gauge1->value() < Gauge1->maximum()) Gauge1->setValue(Gauge1->value() + 1);
}

void TFrmProgress::PaintNow() {
  // A hidden window is not painted, so nothing is processed for it.
  if (!isVisible()) return;
  // Pending paint and other events are handled, but user input, socket notifiers and X11 timers
  // stay queued, so the user cannot act while the work runs.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                  QEventLoop::X11ExcludeTimers);
  repaint();
}
