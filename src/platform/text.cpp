#include "platform/text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Code page 936 as the files hold it, decoded through tables built once from
// glibc's converters:
//  - 0x00..0x7F are ASCII, 0x80 is the euro sign;
//  - two-byte codes: lead 0x81..0xFE, trail 0x40..0x7E or 0x80..0xFE, as CP936
//    maps them (GB18030 where CP936 has no mapping);
//  - GB18030 four-byte forms: b1 0x81..0xFE, b2 0x30..0x39, b3 0x81..0xFE,
//    b4 0x30..0x39; those below 0x90 hold the rest of the BMP (table), those
//    from 0x90308130 hold U+10000.. in order (arithmetic).
// Each byte that does not start a valid sequence decodes to its own private code
// point kRawBase + byte and encodes back to that byte, so any byte string
// survives a load and a save. A sequence is only taken as valid when its code
// point encodes back to exactly the same bytes.

constexpr char32_t kRawBase = 0xF0000;       // Supplementary Private Use Area-A
constexpr int kTrailCount = 0xFF - 0x40;     // trail bytes 0x40..0xFE
constexpr int kBmpFourCount = 39420;         // four-byte forms 0x81308130..0x8431A439
constexpr uint32_t kSuppFourStart = 189000;  // linear index of 0x90308130 (U+10000)
constexpr uint32_t kSuppFourEnd = kSuppFourStart + 0x100000;

// enc_ entries: the kind in the top byte, the payload below.
constexpr uint32_t kEncOne = 1u << 24;   // payload: the byte
constexpr uint32_t kEncTwo = 2u << 24;   // payload: lead << 8 | trail
constexpr uint32_t kEncFour = 4u << 24;  // payload: linear four-byte index

bool IsRaw(char32_t cp) { return cp >= kRawBase + 0x80 && cp <= kRawBase + 0xFF; }

uint32_t FourLinear(unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4) {
  return ((uint32_t(b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
}

char* PutFour(char* p, uint32_t linear) {
  p[3] = char(0x30 + linear % 10);
  linear /= 10;
  p[2] = char(0x81 + linear % 126);
  linear /= 126;
  p[1] = char(0x30 + linear % 10);
  p[0] = char(0x81 + linear / 10);
  return p + 4;
}

char* PutUtf8(char* p, char32_t cp) {
  if (cp < 0x80) {
    *p++ = char(cp);
  } else if (cp < 0x800) {
    *p++ = char(0xC0 | (cp >> 6));
    *p++ = char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *p++ = char(0xE0 | (cp >> 12));
    *p++ = char(0x80 | ((cp >> 6) & 0x3F));
    *p++ = char(0x80 | (cp & 0x3F));
  } else {
    *p++ = char(0xF0 | (cp >> 18));
    *p++ = char(0x80 | ((cp >> 12) & 0x3F));
    *p++ = char(0x80 | ((cp >> 6) & 0x3F));
    *p++ = char(0x80 | (cp & 0x3F));
  }
  return p;
}

// The common case of NextUtf8 kept small enough to be inlined: a well-formed
// three-byte sequence (U+0800..U+FFFF without surrogates); 0 for anything else.
inline size_t ThreeByteUtf8(std::string_view s, size_t i, char32_t& cp) {
  if (s.size() - i < 3) return 0;
  auto c0 = static_cast<unsigned char>(s[i]);
  auto c1 = static_cast<unsigned char>(s[i + 1]);
  auto c2 = static_cast<unsigned char>(s[i + 2]);
  if ((c0 & 0xF0) != 0xE0 || (c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80) return 0;
  cp = (char32_t(c0 & 0x0F) << 12) | (char32_t(c1 & 0x3F) << 6) | (c2 & 0x3F);
  if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return 3;
}

// Decodes one well-formed UTF-8 sequence at s[i]; returns its length, 0 when the
// bytes there are not well-formed (overlong forms and surrogates included).
size_t NextUtf8(std::string_view s, size_t i, char32_t& cp) {
  auto c0 = static_cast<unsigned char>(s[i]);
  if (c0 < 0x80) {
    cp = c0;
    return 1;
  }
  size_t len;
  char32_t min;
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    len = 2, min = 0x80, cp = c0 & 0x1F;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    len = 3, min = 0x800, cp = c0 & 0x0F;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    len = 4, min = 0x10000, cp = c0 & 0x07;
  } else {
    return 0;
  }
  if (s.size() - i < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// One code point of `bytes` in the named glibc encoding, 0 when it has none.
class IconvDecoder {
 public:
  explicit IconvDecoder(const char* encoding) : cd_(iconv_open("UTF-32LE", encoding)) {}
  ~IconvDecoder() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  char32_t Decode(const char* bytes, size_t n) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return 0;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char in[4];
    std::memcpy(in, bytes, n);
    char out[8];
    char* ip = in;
    char* op = out;
    size_t il = n, ol = sizeof out;
    if (iconv(cd_, &ip, &il, &op, &ol) == size_t(-1) || il != 0 || op - out != 4) return 0;
    uint32_t cp;
    std::memcpy(&cp, out, 4);
    return cp;
  }

 private:
  iconv_t cd_;
};

class Cp936Tables {
 public:
  Cp936Tables() : dec2_(126 * kTrailCount, 0), dec4_(kBmpFourCount, 0), enc_(0x10000, 0) {
    for (uint32_t c = 0; c < 0x80; ++c) enc_[c] = kEncOne | c;
    enc_[0x20AC] = kEncOne | 0x80;

    IconvDecoder cp936("CP936");
    IconvDecoder gb18030("GB18030");
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        const char b[2] = {char(lead), char(trail)};
        char32_t cp = cp936.Decode(b, 2);
        if (cp == 0) cp = gb18030.Decode(b, 2);
        if (cp < 0x80 || cp > 0xFFFF || enc_[cp] != 0) continue;  // no mapping, or not round-trip
        dec2_[(lead - 0x81) * kTrailCount + (trail - 0x40)] = char16_t(cp);
        enc_[cp] = kEncTwo | uint32_t(lead << 8 | trail);
      }
    }
    for (uint32_t linear = 0; linear < kBmpFourCount; ++linear) {
      char b[4];
      PutFour(b, linear);
      char32_t cp = gb18030.Decode(b, 4);
      if (cp < 0x80 || cp > 0xFFFF || enc_[cp] != 0) continue;
      dec4_[linear] = char16_t(cp);
      enc_[cp] = kEncFour | linear;
    }
  }

  // Decodes the sequence at bytes[i] (a byte >= 0x80); returns its length.
  size_t Decode(std::string_view bytes, size_t i, char32_t& cp) const {
    auto b1 = static_cast<unsigned char>(bytes[i]);
    cp = kRawBase + b1;
    if (b1 == 0x80) {
      cp = 0x20AC;
      return 1;
    }
    if (b1 == 0xFF || i + 1 >= bytes.size()) return 1;
    auto b2 = static_cast<unsigned char>(bytes[i + 1]);
    if (b2 >= 0x40 && b2 <= 0xFE) {
      if (char16_t c = dec2_[(b1 - 0x81) * kTrailCount + (b2 - 0x40)]) {
        cp = c;
        return 2;
      }
      return 1;
    }
    if (b2 < 0x30 || b2 > 0x39 || i + 3 >= bytes.size()) return 1;
    auto b3 = static_cast<unsigned char>(bytes[i + 2]);
    auto b4 = static_cast<unsigned char>(bytes[i + 3]);
    if (b3 < 0x81 || b3 > 0xFE || b4 < 0x30 || b4 > 0x39) return 1;
    uint32_t linear = FourLinear(b1, b2, b3, b4);
    if (linear < kBmpFourCount) {
      if (char16_t c = dec4_[linear]) {
        cp = c;
        return 4;
      }
      return 1;
    }
    if (linear >= kSuppFourStart && linear < kSuppFourEnd) {
      char32_t c = 0x10000 + (linear - kSuppFourStart);
      if (!IsRaw(c)) {
        cp = c;
        return 4;
      }
    }
    return 1;
  }

  // Writes the bytes of cp at p (at most four); returns the end.
  char* Encode(char32_t cp, char* p) const {
    if (IsRaw(cp)) {
      *p++ = char(cp - kRawBase);
      return p;
    }
    if (cp >= 0x10000) return PutFour(p, kSuppFourStart + (cp - 0x10000));
    uint32_t e = enc_[cp];
    switch (e & 0xFF000000u) {
      case kEncOne:
        *p++ = char(e & 0xFF);
        return p;
      case kEncTwo:
        *p++ = char((e >> 8) & 0xFF);
        *p++ = char(e & 0xFF);
        return p;
      case kEncFour:
        return PutFour(p, e & 0xFFFFFF);
      default:
        *p++ = '?';  // a code point neither converter can hold
        return p;
    }
  }

 private:
  std::vector<char16_t> dec2_;
  std::vector<char16_t> dec4_;
  std::vector<uint32_t> enc_;
};

const Cp936Tables& Tables() {
  static const Cp936Tables tables;
  return tables;
}

// Length of the leading run of bytes below 0x80, eight at a time.
size_t AsciiPrefix(std::string_view s) {
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ull) break;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

bool IsBlank(unsigned char c) { return c == ' '; }
bool IsBlankOrControl(unsigned char c) { return c <= ' ' || c == 0x7F; }

template <typename Pred>
std::string Trim(std::string_view s, Pred drop) {
  size_t b = 0, e = s.size();
  while (b < e && drop(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && drop(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// Converts the sequences of bytes that start in [i, stop) into dst, which has room for
// four bytes for each byte they take; the last may run past stop. Moves i past it and
// returns the end of what was written.
char* DecodeRange(char* dst, std::string_view bytes, size_t& i, size_t stop) {
  const Cp936Tables& t = Tables();
  while (i < stop) {
    size_t run = AsciiPrefix(bytes.substr(i, stop - i));
    std::memcpy(dst, bytes.data() + i, run);
    dst += run;
    i += run;
    if (i == stop) break;
    char32_t cp;
    i += t.Decode(bytes, i, cp);
    dst = PutUtf8(dst, cp);
  }
  return dst;
}

// The same the other way.
char* EncodeRange(char* dst, std::string_view utf8, size_t& i, size_t stop) {
  const Cp936Tables& t = Tables();
  while (i < stop) {
    size_t run = AsciiPrefix(utf8.substr(i, stop - i));
    std::memcpy(dst, utf8.data() + i, run);
    dst += run;
    i += run;
    if (i == stop) break;
    char32_t cp;
    size_t len = ThreeByteUtf8(utf8, i, cp);  // Chinese text: nearly every character
    if (len == 0) len = NextUtf8(utf8, i, cp);
    if (len == 0) {
      cp = 0xFFFD;  // a byte that is not well-formed UTF-8: the replacement character
      len = 1;
    }
    dst = t.Encode(cp, dst);
    i += len;
  }
  return dst;
}

// Appends the conversion of `in` to out, a slice at a time through a buffer on the
// stack. A text of one slice, the common case, is converted in one go; a longer one
// is measured first. Either way out grows once, by exactly the converted size, however
// long the text and whatever its bytes turn into.
template <typename Convert>
void AppendConverted(std::string& out, std::string_view in, Convert convert) {
  size_t ascii = AsciiPrefix(in);
  if (ascii == in.size()) {
    out.append(in);
    return;
  }
  constexpr size_t kSlice = 256;
  char buf[4 * (kSlice + 3)];  // a slice's last sequence may take three bytes past it
  if (in.size() <= kSlice) {
    size_t i = 0;
    char* end = convert(buf, in, i, in.size());
    out.append(buf, end - buf);
    return;
  }
  size_t size = ascii;
  for (size_t i = ascii; i < in.size();) size += convert(buf, in, i, std::min(in.size(), i + kSlice)) - buf;
  size_t at = out.size();
  out.resize(at + size);
  std::memcpy(out.data() + at, in.data(), ascii);
  size_t i = ascii;
  convert(out.data() + at + ascii, in, i, in.size());
}

}  // namespace

void AppendUtf8(std::string& out, char32_t codePoint) {
  char bytes[4];
  out.append(bytes, PutUtf8(bytes, codePoint));
}

void AppendCp936AsUtf8(std::string& out, std::string_view bytes) { AppendConverted(out, bytes, DecodeRange); }

void AppendUtf8AsCp936(std::string& out, std::string_view utf8) { AppendConverted(out, utf8, EncodeRange); }

size_t Utf8ToCp936Into(std::string_view utf8, char* dst) {
  size_t i = 0;
  return EncodeRange(dst, utf8, i, utf8.size()) - dst;
}

std::string Cp936ToUtf8(std::string_view bytes) {
  std::string out;
  AppendCp936AsUtf8(out, bytes);
  return out;
}

std::string Utf8ToCp936(std::string_view utf8) {
  std::string out;
  AppendUtf8AsCp936(out, utf8);
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    i += AsciiPrefix(bytes.substr(i));
    if (i == bytes.size()) break;
    char32_t cp;
    size_t len = NextUtf8(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

bool IsValidCp936(std::string_view bytes) {
  const Cp936Tables& t = Tables();
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    i += t.Decode(bytes, i, cp);
    if (IsRaw(cp)) return false;
  }
  return true;
}

std::string TrimBlanks(std::string_view s) { return Trim(s, IsBlank); }

std::string TrimBlanksAndControls(std::string_view s) { return Trim(s, IsBlankOrControl); }

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string Utf8DropLast(std::string_view s, size_t n) {
  size_t end = s.size();
  while (n > 0 && end > 0) {
    --end;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    --n;
  }
  return std::string(s.substr(0, end));
}

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return out;
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}
