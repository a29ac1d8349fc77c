// Qt's own texts (standard buttons, file dialogs, text-field menus) are Chinese, as
// the program's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>

#include "qtapp.h"
#include "shell/appsetup.h"

namespace {

TEST(QtTranslations, StandardButtonsSpeakTheLanguageOfTheLocale) {
  EnsureQtApp();
  struct Case {
    QLocale locale;
    bool found;
    const char* cancel;
  } const cases[] = {
      {QLocale(QLocale::Chinese, QLocale::China), true, "取消"},
      {QLocale(QLocale::English, QLocale::UnitedStates), false, "Cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString());
    QTranslator translator;
    EXPECT_EQ(InstallQtTranslations(*qApp, translator, c.locale), c.found);
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().toStdString(), c.cancel);
    QCoreApplication::removeTranslator(&translator);
  }
}

// Runs last: the program's set-up keeps its translator for the rest of the run.
TEST(QtTranslations, TheProgramsSpeakChineseWhateverTheSystemsLanguage) {
  EnsureQtApp();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  SetUpApplication(*qApp);
  EXPECT_EQ(QLocale().language(), QLocale::Chinese);
  QDialogButtonBox box(QDialogButtonBox::Cancel);
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().toStdString(), "取消");
}

}  // namespace
