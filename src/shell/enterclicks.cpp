/*
 * Turns a plain Enter or Return key press on a button into a click through an event filter. The
 * filter is parented to the button, so it is deleted with the button.
 */
#include "shell/enterclicks.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace {

class EnterClicks : public QObject {
 public:
  explicit EnterClicks(QAbstractButton* button) : QObject(button), button_(button) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == button_ && event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Only an unmodified Enter counts, so Ctrl+Enter and similar keys pass on untouched.
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
        if (button_->isEnabled()) button_->click();
        // Enter is used up even on a disabled button, so it never reaches the surrounding dialog.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QAbstractButton* button_;
};

}  // namespace

void ClickOnEnter(QAbstractButton* button) { button->installEventFilter(new EnterClicks(button)); }
