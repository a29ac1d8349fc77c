// The text of a file's first bytes, for the preview of a text file: UTF-16 when it
// starts with its byte order mark, UTF-8 when the bytes are that, else GB18030 (code
// page 936 and its four-byte forms), the older Chinese files' encoding.
#pragma once

#include <QString>
#include <string_view>

// cut says the bytes are the start of a longer file, so that a character cut at
// their end is left out rather than taken for another encoding.
QString TextStartOf(std::string_view bytes, bool cut);
