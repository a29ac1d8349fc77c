#include "shell/appsetup.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QStandardPaths>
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

// The desktop's own theme stays first; ours answers what it lacks. Without any
// platform theme (no desktop, or the offscreen platform) Qt has neither a theme nor
// the system's icon folders, so ours becomes the theme, found in those folders.
void UseFallbackIconTheme() {
  QStringList folders = QIcon::themeSearchPaths();
  for (const QString& folder :
       QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory))
    if (!folders.contains(folder)) folders << folder;
  QIcon::setThemeSearchPaths(folders);
  QIcon::setFallbackThemeName(kFallbackIconTheme);
  if (QIcon::themeName().isEmpty()) QIcon::setThemeName(kFallbackIconTheme);
}

}  // namespace

bool InstallQtTranslations(QApplication& app, QTranslator& translator, const QLocale& locale) {
  // "qt" pulls in qtbase and the other modules' catalogues of that language.
  if (!translator.load(locale, "qt", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
  return app.installTranslator(&translator);
}

void SetUpApplication(QApplication& app) {
  UseChineseFont();
  UseFallbackIconTheme();
  // The program speaks only Chinese, so Qt's own texts (and its dates and numbers)
  // do too, whatever the system's language.
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  QLocale::setDefault(chinese);
  // Lives as long as the application: the translator must outlive every window.
  static QTranslator qtTexts;
  InstallQtTranslations(app, qtTexts, chinese);
}
