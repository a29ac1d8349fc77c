#include "shell/appsetup.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// The captions are Chinese: use a font that has the glyphs when the desktop's
// default does not name one.
void UseChineseFont() {
  const QStringList families = QFontDatabase::families();
  for (const char* family : {"Noto Sans CJK SC", "Noto Sans SC", "WenQuanYi Micro Hei", "Source Han Sans SC"}) {
    if (families.contains(family)) {
      QFont font = QApplication::font();
      font.setFamilies({family, font.family()});
      QApplication::setFont(font);
      return;
    }
  }
}

}  // namespace

bool InstallQtTranslations(QApplication& app, QTranslator& translator, const QLocale& locale) {
  // "qt" pulls in qtbase and the other modules' catalogues of that language.
  if (!translator.load(locale, "qt", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
  return app.installTranslator(&translator);
}

void SetUpApplication(QApplication& app) {
  UseChineseFont();
  // Lives as long as the application: the translator must outlive every window.
  // The program speaks only Chinese, so Qt's own texts (and its dates and numbers)
  // do too, whatever the system's language.
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  QLocale::setDefault(chinese);
  static QTranslator qtTexts;
  InstallQtTranslations(app, qtTexts, chinese);
}
