// A push button of the program's list windows: named for tests and accessibility,
// and never the default button, so that Enter in the list does not press it.
#pragma once

class QPushButton;
class QWidget;

QPushButton* DialogButton(QWidget* parent, const char* name, const char* text);
