/*
 * Creates a named list-window button whose parent widget owns it.
 */
#include "shell/dialogbutton.h"

#include <QPushButton>

QPushButton* DialogButton(QWidget* parent, const char* name, const char* text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}
