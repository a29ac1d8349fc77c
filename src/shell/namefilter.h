// The rule that keeps \ / : * ? < > | out of library names: a key filter for
// edits and a test of a whole name.
#pragma once

#include <QChar>
#include <string>

class QKeyEvent;
class QLineEdit;
class TLabeledEdit;

// The eight refused characters, in this order.
inline const char* const IllegalChars = "\\/:*?<>|";

// True when the name holds at least one of IllegalChars.
bool HasIllegalChar(const std::string& name);

// Runs before the edit takes the typed character. A refused character makes the
// edit read-only, so it is not inserted, and is told in a box; any other key makes
// the edit writable again. Always true.
bool FilterNameKey(QLineEdit* edit, QChar key);
bool FilterNameKey(TLabeledEdit* edit, QChar key);

// The character a key press types, or a null character for keys that type none
// (arrows, function keys): those leave the filter alone.
QChar TypedChar(const QKeyEvent* event);
