/*
 * Turns file bytes into UTF-8. A byte order mark picks UTF-16 or is dropped for UTF-8, and invalid
 * UTF-8 is read as GB through Cp936ToUtf8. A page whose <meta> charset is of the GB family skips
 * the UTF-8 check. CodePointAt splits UTF-8 so that Latin1AsGb can regroup its Latin-1 characters
 * as GB bytes.
 */
#include "library/textencoding.h"

#include <algorithm>

#include "platform/text.h"

namespace {

// Surrogate pairs joined; a lone surrogate is left out.
std::string Utf16AsUtf8(std::string_view bytes, bool bigEndian) {
  std::string text;
  char32_t high = 0;
  // Bytes are taken in pairs; an odd last byte is left out.
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const auto first = static_cast<unsigned char>(bytes[at]), second = static_cast<unsigned char>(bytes[at + 1]);
    const char32_t unit = bigEndian ? (first << 8 | second) : (second << 8 | first);
    // A high surrogate waits for the next unit, and any unit but a low surrogate drops it.
    if (unit >= 0xD800 && unit < 0xDC00) {
      high = unit;
      continue;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
      // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      if (high) AppendUtf8(text, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
    } else {
      AppendUtf8(text, unit);
    }
    high = 0;
  }
  return text;
}

bool StartsWith(std::string_view bytes, std::string_view start) { return bytes.substr(0, start.size()) == start; }

// The charset a <meta> in the first KiB names, lower-cased; empty when none.
std::string MetaCharset(std::string_view bytes) {
  constexpr size_t kLookedAt = 1024;
  const std::string head = AsciiLower(bytes.substr(0, kLookedAt));
  for (size_t meta = head.find("<meta"); meta != std::string::npos; meta = head.find("<meta", meta + 1)) {
    const size_t end = head.find('>', meta);
    const size_t charset = head.find("charset=", meta);
    // A charset= past this tag's '>' belongs to a later tag. When no '>' is found, end is npos and
    // any later charset counts.
    if (charset == std::string::npos || charset > end) continue;
    const size_t begin = head.find_first_not_of("\"' ", charset + 8);
    if (begin == std::string::npos) return {};
    // Example: charset="gbk"> gives gbk. With no closing mark, find_first_of gives npos and the
    // rest of the head is taken.
    return head.substr(begin, head.find_first_of("\"'; />", begin) - begin);
  }
  return {};
}

}  // namespace

std::string Latin1AsGb(std::string_view utf8) {
  std::string text, bytes;
  for (size_t at = 0; at < utf8.size();) {
    size_t length = 0;
    const char32_t c = CodePointAt(utf8, at, length);
    // Each run of characters up to U+00FF is gathered as bytes and converted at once, because one
    // GB character spans two or four of them.
    if (c <= 0xFF) {
      bytes += static_cast<char>(c);
    } else {
      text += Cp936ToUtf8(bytes);
      bytes.clear();
      text.append(utf8.substr(at, length));
    }
    at += length;
  }
  return text + Cp936ToUtf8(bytes);
}

char32_t CodePointAt(std::string_view utf8, size_t at, size_t& length) {
  const auto lead = static_cast<unsigned char>(utf8[at]);
  // The lead byte sets the length: below 0x80 one, from 0xC0 two, from 0xE0 three, from 0xF0 four.
  // A byte from 0x80 to 0xBF counts as one. at must lie inside utf8.
  length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1 || at + length > utf8.size()) {
    length = 1;
    return lead;
  }
  // 0x7F >> length keeps the lead's payload bits; for length 3 that is 0x0F.
  char32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) code = code << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
  return code;
}

std::string TextAsUtf8(std::string_view bytes) {
  if (StartsWith(bytes, "\xFF\xFE")) return Utf16AsUtf8(bytes.substr(2), false);
  if (StartsWith(bytes, "\xFE\xFF")) return Utf16AsUtf8(bytes.substr(2), true);
  if (StartsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (IsValidUtf8(bytes)) return std::string(bytes);
  // Code page 936 as the store reads it, with GB18030's four-byte forms.
  return Cp936ToUtf8(bytes);
}

std::string HtmlAsUtf8(std::string_view bytes) {
  static const char* const kGbFamily[] = {"gb2312", "gbk", "gb18030", "x-gbk", "cp936"};
  const std::string charset = MetaCharset(bytes);
  const bool gb = std::find(std::begin(kGbFamily), std::end(kGbFamily), charset) != std::end(kGbFamily);
  const bool marked =
      StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF") || StartsWith(bytes, "\xEF\xBB\xBF");
  // A byte order mark overrules a GB charset and sends the page through TextAsUtf8.
  return gb && !marked ? Cp936ToUtf8(bytes) : TextAsUtf8(bytes);
}
