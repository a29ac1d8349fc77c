// The rule that keeps \ / : * ? < > | out of library names as they are typed: a
// key filter for edits (the whole name's test is HasIllegalChar, librarynames.h).
#pragma once

#include <QChar>
#include <string>

#include "cataloguecore/librarynames.h"

class QKeyEvent;
class QLineEdit;
class TLabeledEdit;

// Runs before the edit takes the typed character. A refused character makes the
// edit read-only, so it is not inserted, and is told in a box; any other key makes
// the edit writable again. Always true.
bool FilterNameKey(QLineEdit* edit, QChar key);
bool FilterNameKey(TLabeledEdit* edit, QChar key);

// The character a key press types, or a null character for keys that type none
// (arrows, function keys): those leave the filter alone.
QChar TypedChar(const QKeyEvent* event);
