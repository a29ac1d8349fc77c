/*
 * Sets password echo and appends a style rule fixing the mask character.
 */
#include "shell/starecho.h"

#include <QLineEdit>

void ShowTypedAsStars(QLineEdit& edit) {
  edit.setEchoMode(QLineEdit::Password);
  edit.setStyleSheet(edit.styleSheet() + " QLineEdit { lineedit-password-character: 42; }");
}
