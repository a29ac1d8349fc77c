// Varnel: the document manager. Registers the record classes, installs the Qt
// prompts seam and the store's windows, and runs the main window.
#include <QApplication>
#include <QFontDatabase>
#include <QIcon>

#include "mainwindow/mainwindow.h"
#include "platform/prompts.h"
#include "shell/qtprompts.h"
#include "shell/qtstoreui.h"
#include "store/records.h"
#include "store/storefile.h"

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

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Pellico");
  QApplication::setWindowIcon(QIcon(":/pellico.png"));
  UseChineseFont();
  RegisterRecordClasses();

  QtPrompts prompts;
  SetPrompts(&prompts);
  QtStoreUi storeUi;
  SetStoreUi(&storeUi);

  TMainFrm mainFrm;
  mainFrm.showMaximized();
  const int result = QApplication::exec();
  SetStoreUi(nullptr);
  SetPrompts(nullptr);
  return result;
}
