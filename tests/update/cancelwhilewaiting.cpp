/*
 * Hooks a lambda to the member timer; on the chosen tick it checks the download window's state and
 * clicks its cancel button.
 */
#include "cancelwhilewaiting.h"

#include <QApplication>
#include <QPushButton>

#include "update/downloadwindow.h"

CancelWhileWaiting::CancelWhileWaiting(QWidget& owner, int ticksBeforeCancel) {
  QObject::connect(&timer_, &QTimer::timeout, [this, &owner, ticksBeforeCancel] {
    // The timer keeps running and counting, but only the exact tick acts, so the click happens
    // once.
    if (++ticks != ticksBeforeCancel) return;
    auto* window = owner.findChild<TFrmDownload*>();
    const QCursor* cursor = QApplication::overrideCursor();
    windowWasUp = window && window->isVisible() && QApplication::activeModalWidget() == window && cursor &&
                  cursor->shape() == Qt::BusyCursor;
    sinceCancel_.start();
    if (window) window->btnCancel->click();
  });
  timer_.start(20);
}
