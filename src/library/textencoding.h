// The encodings of text files a library may hold, as the search index reads them:
// files written on Windows in China are as often GB18030 (GBK) or UTF-16 as UTF-8.
#pragma once

#include <string>
#include <string_view>

// UTF-8 of text in any of these, tried in turn: UTF-16 (little- or big-endian, by
// its byte order mark), UTF-8 (its byte order mark left out), and GB18030 for
// anything that is not valid UTF-8.
std::string TextAsUtf8(std::string_view bytes);

// The same for a web page, except that a <meta> charset near its start of the GB
// family (gb2312, gbk, gb18030) is believed before the bytes are looked at. Other
// charsets are read as TextAsUtf8 reads them.
std::string HtmlAsUtf8(std::string_view bytes);

// UTF-8 whose characters up to U+00FF stand for the bytes of GB18030 text, as a
// program that knows no GB code page gives them when asked for Latin-1, read as
// GB18030; the characters beyond U+00FF are kept as they are.
std::string Latin1AsGb(std::string_view utf8);

// The code point at `at` of UTF-8 text and the bytes it takes; a byte that begins no
// character stands for itself.
char32_t CodePointAt(std::string_view utf8, size_t at, size_t& length);
