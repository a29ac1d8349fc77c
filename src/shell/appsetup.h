// What both programs set up on their QApplication before the first window: a font
// with the Chinese glyphs, Qt's own texts (standard buttons, file dialogs,
// text-field menus) in Chinese, as the program's own, whatever the system's language,
// and an icon theme that pictures every common type of file.
#pragma once

#include <QLocale>

class QApplication;
class QTranslator;

void SetUpApplication(QApplication& app);

// The icon theme the programs fall back on (Debian's breeze-icon-theme, whose SVG
// pictures Qt draws through libqt6svg6): it has a picture of its own for PDF,
// pictures, text, archives, sound, video and presentations, where the desktop's
// theme has none or there is no desktop at all (a plain window manager knows only
// hicolor, which holds no file types).
inline const char* const kFallbackIconTheme = "breeze";

// Installs Qt's translations for the locale from Qt's translations folder; the
// translator answers true when one was found (none for English or a missing file).
bool InstallQtTranslations(QApplication& app, QTranslator& translator, const QLocale& locale);
