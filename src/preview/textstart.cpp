/*
 * Turns the first bytes of a file into text for its preview. A UTF-16 byte order mark picks that
 * encoding at once. Otherwise a UTF-8 mark is dropped, and when cut is set a sequence split at the
 * end is trimmed. The bytes are then checked as UTF-8, and the code-page-936 conversion handles
 * whatever fails that check.
 */
#include "preview/textstart.h"

#include <QStringDecoder>

#include "platform/text.h"

namespace {

// The bytes less a UTF-8 sequence cut at their end.
std::string_view WithoutCutCharacter(std::string_view bytes) {
  // The last sequence's lead byte lies within its last four bytes.
  for (size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
    const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // Example: bytes ending E4 B8. At back 1, B8 is a continuation byte; at back 2, E4 leads a
    // 3-byte sequence, longer than 2, so those two bytes are dropped.
    return length > back ? bytes.substr(0, bytes.size() - back) : bytes;
  }
  return bytes;
}

QString Decoded(std::string_view bytes, QStringConverter::Encoding encoding) {
  QStringDecoder decoder(encoding);
  return decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace

QString TextStartOf(std::string_view bytes, bool cut) {
  if (bytes.starts_with("\xFF\xFE")) return Decoded(bytes.substr(2), QStringConverter::Utf16LE);
  if (bytes.starts_with("\xFE\xFF")) return Decoded(bytes.substr(2), QStringConverter::Utf16BE);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::string_view whole = cut ? WithoutCutCharacter(bytes) : bytes;
  if (IsValidUtf8(whole)) return QString::fromUtf8(whole.data(), static_cast<qsizetype>(whole.size()));
  return QString::fromStdString(Cp936ToUtf8(bytes));
}
