// Text code page at the file boundary. Inside the program all text is UTF-8; the
// store files hold code page 936 bytes.
//  - valid 936 text (0x80 as the euro sign included) decodes and re-encodes byte for byte;
//  - bytes that are not valid 936 map to private code points and back, so they survive;
//  - a character 936 cannot hold is written in its GB18030 four-byte form, which reads
//    back as the same character.
#pragma once

#include <string>
#include <string_view>

std::string Cp936ToUtf8(std::string_view bytes);
std::string Utf8ToCp936(std::string_view utf8);
// The same conversions appending to out, for the stream's hot paths.
void AppendCp936AsUtf8(std::string& out, std::string_view bytes);
void AppendUtf8AsCp936(std::string& out, std::string_view utf8);
// Utf8ToCp936 into dst, which has room for four bytes per input byte; the bytes written.
size_t Utf8ToCp936Into(std::string_view utf8, char* dst);
// The code point appended in UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);
// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);
// True when every byte belongs to a valid code page 936 sequence (none decodes to a
// private code point).
bool IsValidCp936(std::string_view bytes);
// Leading and trailing blanks (spaces) removed.
std::string TrimBlanks(std::string_view s);
// Leading and trailing blanks and control characters removed (the input box rule).
std::string TrimBlanksAndControls(std::string_view s);
// Number of characters (code points) of UTF-8 text, and the text less its last n characters.
size_t Utf8Length(std::string_view s);
std::string Utf8DropLast(std::string_view s, size_t n);
// ASCII letters upper- or lower-cased, everything else unchanged.
std::string AsciiUpper(std::string_view s);
std::string AsciiLower(std::string_view s);
