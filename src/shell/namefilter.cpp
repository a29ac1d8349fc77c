/*
 * Refuses forbidden path characters in name edits by switching the edit to read-only, and extracts
 * the character that a key press types.
 */
#include "shell/namefilter.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "platform/prompts.h"
#include "shell/labelededit.h"

bool FilterNameKey(QLineEdit* edit, QChar key) {
  // Only ASCII characters are tested, so a wide character can never match through its low byte.
  const bool refused = key.unicode() < 0x80 && std::string(IllegalChars).find(char(key.unicode())) != std::string::npos;
  edit->setReadOnly(refused);
  if (refused) ShowMessage("该处不能输入 \\、/、:、*、?、<、>、| 等非法字符", "提示");
  return true;
}

bool FilterNameKey(TLabeledEdit* edit, QChar key) { return FilterNameKey(edit->Edit(), key); }

QChar TypedChar(const QKeyEvent* event) {
  const QString text = event->text();
  return text.size() == 1 ? text[0] : QChar();
}
