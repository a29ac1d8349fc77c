// What the desktop knows of a document's type (the shared MIME database): the type
// its program is found by, and the icon theme's picture for it.
#pragma once

#include <QIcon>
#include <string>

// The MIME type of a document's file: by its name, and by its content when the name
// alone does not tell (a file without extension).
std::string DocumentMimeType(const std::string& path);

// The icon theme's picture for files of that name's type (or of its generic type);
// null when the theme has neither. Looks at the name only, never at the file.
QIcon ThemeIconForName(const std::string& fileName);
