// What both programs set up on their QApplication before the first window: a font
// with the Chinese glyphs, and Qt's own texts (standard buttons, file dialogs,
// text-field menus) in Chinese, as the program's own, whatever the system's language.
#pragma once

#include <QLocale>

class QApplication;
class QTranslator;

void SetUpApplication(QApplication& app);

// Installs Qt's translations for the locale from Qt's translations folder; the
// translator answers true when one was found (none for English or a missing file).
bool InstallQtTranslations(QApplication& app, QTranslator& translator, const QLocale& locale);
