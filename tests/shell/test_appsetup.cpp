// Qt's own texts (standard buttons, file dialogs, text-field menus) follow the
// system's language.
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

}  // namespace
