// The code page 936 codec and the small text helpers.
#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

struct CodecCase {
  const char* what;
  std::string cp936;
  std::string utf8;
};

// Bytes as the files hold them, and the UTF-8 text they stand for. Bytes that are
// not valid 936 appear as private code points U+F0000 + byte.
const CodecCase kCodecCases[] = {
    {"ASCII", "Pellico 4.2\t~", "Pellico 4.2\t~"},
    {"empty", "", ""},
    {"GB2312", "\xB0\xA1\xD6\xD0\xCE\xC4", "啊中文"},
    {"GBK only", "\x81\x40\xFE\x4F", "丂﨩"},
    {"0x80 is the euro sign", "\x80", "€"},
    {"four-byte form, BMP", "\x81\x30\x84\x36", "¥"},
    {"four-byte form, first and last BMP", "\x81\x30\x81\x30\x84\x31\xA4\x39", "\xC2\x80\xEF\xBF\xBF"},
    {"four-byte form, beyond the BMP", "\x94\x39\xFC\x36", "😀"},
    {"four-byte form, last code point", "\xE3\x32\x9A\x35", "\xF4\x8F\xBF\xBF"},
    {"lone lead byte at the end", "ab\x81", "ab\xF3\xB0\x82\x81"},
    {"lead byte before an invalid trail", "\x81\x7F", "\xF3\xB0\x82\x81\x7F"},
    {"0xFF", "\xFF", "\xF3\xB0\x83\xBF"},
    {"four-byte form beyond the BMP table", "\x84\x31\xA5\x30",
     "\xF3\xB0\x82\x84"
     "1\xF3\xB0\x82\xA5"
     "0"},
    {"second code of the euro sign", "\xA2\xE3", "\xF3\xB0\x82\xA2\xF3\xB0\x83\xA3"},
    {"mixed",
     "x\xB0\xA1\xFF"
     "y\x80",
     "x啊\xF3\xB0\x83\xBFy€"},
};

TEST(TextCodecTest, BytesDecodeAndEncodeBackUnchanged) {
  for (const CodecCase& c : kCodecCases) {
    SCOPED_TRACE(c.what);
    std::string utf8 = Cp936ToUtf8(c.cp936);
    EXPECT_EQ(utf8, c.utf8);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(Utf8ToCp936(utf8), c.cp936);
    std::string appended = "pre";
    AppendCp936AsUtf8(appended, c.cp936);
    EXPECT_EQ(appended, "pre" + c.utf8);
    appended = "pre";
    AppendUtf8AsCp936(appended, c.utf8);
    EXPECT_EQ(appended, "pre" + c.cp936);
  }
}

TEST(TextCodecTest, LongTextsConvertLikeTheirPartsIntoExactlyTheirSize) {
  // Every case after runs of ASCII of each length up to 20, so that sequences
  // straddle the converter's slices at every offset; a blank ends each (it
  // continues no sequence).
  std::string cp936, utf8;
  for (int run = 0; run <= 20; ++run) {
    for (const CodecCase& c : kCodecCases) {
      cp936 += std::string(run, 'a') + c.cp936 + " ";
      utf8 += std::string(run, 'a') + c.utf8 + " ";
    }
  }
  ASSERT_GT(cp936.size(), 2000u);
  std::string decoded;
  AppendCp936AsUtf8(decoded, cp936);
  EXPECT_EQ(decoded, utf8);
  EXPECT_EQ(decoded.capacity(), decoded.size());
  std::string encoded;
  AppendUtf8AsCp936(encoded, utf8);
  EXPECT_EQ(encoded, cp936);
  EXPECT_EQ(encoded.capacity(), encoded.size());

  // Bytes that each become four: the text takes exactly four times their number.
  std::string raw = Cp936ToUtf8(std::string(100000, '\xFF'));
  EXPECT_EQ(raw.size(), 400000u);
  EXPECT_EQ(raw.capacity(), raw.size());
}

TEST(TextCodecTest, EveryOneAndTwoByteStringSurvives) {
  for (int a = 0; a < 256; ++a) {
    std::string one(1, static_cast<char>(a));
    ASSERT_EQ(Utf8ToCp936(Cp936ToUtf8(one)), one) << a;
    for (int b = 0; b < 256; ++b) {
      std::string two{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(Utf8ToCp936(Cp936ToUtf8(two)), two) << a << " " << b;
    }
  }
}

TEST(TextCodecTest, CharactersOutside936UseTheFourByteFormAndReadBack) {
  const char* texts[] = {"é", "😀", "\xEF\xBF\xBD", "Ω≈ç√∫", "한국어", "𠀀"};
  for (const char* t : texts) {
    std::string bytes = Utf8ToCp936(t);
    EXPECT_EQ(Cp936ToUtf8(bytes), t) << t;
  }
  EXPECT_EQ(Utf8ToCp936("😀"), "\x94\x39\xFC\x36");
  // Text that is not well-formed UTF-8 becomes the replacement character.
  EXPECT_EQ(Utf8ToCp936("a\xC3("), "a\x84\x31\xA4\x37(");
  EXPECT_EQ(Utf8ToCp936("\xED\xA0\x80"), std::string("\x84\x31\xA4\x37", 4) + "\x84\x31\xA4\x37\x84\x31\xA4\x37");
}

TEST(TextHelpersTest, Utf8ValidityLengthAndTrimming) {
  struct Case {
    std::string s;
    bool valid;
  };
  const Case validity[] = {
      {"plain", true},         {"中文€😀", true},        {"\xC0\xAF", false},
      {"\xE0\x80\xAF", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
      {"\xE4\xB8", false},     {"\x80", false},
  };
  for (const Case& c : validity) EXPECT_EQ(IsValidUtf8(c.s), c.valid) << c.s;
  // Code page 936: a byte that begins no sequence, or a lead byte without its trail.
  const Case cp936[] = {
      {"plain", true}, {"\xBA\xCF\xCD\xAC", true}, {"\x80", true}, {"\x81\x30\x81\x30", true}, {"\xFF", false},
      {"\xBA", false}, {"a\xBA b", false},
  };
  for (const Case& c : cp936) EXPECT_EQ(IsValidCp936(c.s), c.valid) << c.s;

  EXPECT_EQ(Utf8Length("文档.doc"), 6u);
  EXPECT_EQ(Utf8DropLast("文档.doc", 4), "文档");
  EXPECT_EQ(Utf8DropLast("报告书", 1), "报告");
  EXPECT_EQ(Utf8DropLast("ab", 5), "");
  EXPECT_EQ(TrimBlanks("  a b \t "), "a b \t");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(TrimBlanksAndControls("\t\r\n a b \x01\x7F"), "a b");
  EXPECT_EQ(AsciiUpper("EndHead 中z"), "ENDHEAD 中Z");
  EXPECT_EQ(AsciiLower("EndHead 中Z.PDF"), "endhead 中z.pdf");
}

}  // namespace
