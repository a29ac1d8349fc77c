// Enter (and the keypad's Enter) presses the focused button as Space does. Qt's tool
// buttons and flat command items take only Space, while users of desktop programs
// press Enter on whatever button has the focus.
#pragma once

class QAbstractButton;

void ClickOnEnter(QAbstractButton* button);
