#include "catalogue/newlibrary.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogue/catalogue.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "shell/appstate.h"
#include "shell/labelededit.h"
#include "shell/namefilter.h"
#include "shell/savefailure.h"
#include "store/storefile.h"

TNewGcFrm::TNewGcFrm(QWidget* parent) : QDialog(parent) {
  setObjectName("NewGcFrm");
  setWindowTitle("新建信息库");
  GcMcLedt = new TLabeledEdit("信息库名称：", this);
  GcMcLedt->setObjectName("GcMcLedt");
  bbtnOk = new QPushButton("确定", this);
  bbtnOk->setObjectName("bbtnOk");
  bbtnOk->setDefault(true);
  bbtnCancel = new QPushButton("取消", this);
  bbtnCancel->setObjectName("bbtnCancel");
  bbtnCancel->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(bbtnOk);
  buttons->addWidget(bbtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GcMcLedt);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  setFixedSize(360, 110);

  connect(GcMcLedt->Edit(), &QLineEdit::textChanged, this, [this] { GcMcLedtChange(); });
  connect(bbtnOk, &QPushButton::clicked, this, [this] { bbtnOkClick(); });
  connect(bbtnCancel, &QPushButton::clicked, this, [this] { done(kModalCancel); });
  GcMcLedt->Edit()->installEventFilter(this);
  GcMcLedt->setText("新建信息库");
}

void TNewGcFrm::GcMcLedtChange() { bbtnOk->setEnabled(!TrimBlanks(GcMcLedt->text().toStdString()).empty()); }

bool TNewGcFrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == GcMcLedt->Edit() && event->type() == QEvent::KeyPress) {
    const QChar key = TypedChar(static_cast<QKeyEvent*>(event));
    if (!key.isNull()) FilterNameKey(GcMcLedt, key);
  }
  return QDialog::eventFilter(watched, event);
}

void TNewGcFrm::bbtnOkClick() {
  const std::string name = GcMcLedt->text().toStdString();
  if (!CheckLibraryName(name)) return;
  if (FileExists(LibraryFile(name))) {
    ShowMessage("此信息库存在，请用其他信息库", kTitleMorv, MsgIcon::Error);
    GcMcLedt->setFocus();
    return;
  }
  // The library file is written before the entry is listed, so a failed write
  // leaves the catalogue as it was and the dialog open.
  TCodeList empty;
  if (!SaveFile(empty, LibraryFile(name), kProgressMax, false)) {
    TellSaveFailure("新建信息库“" + name + "”失败！");
    return;
  }
  // An existing folder is simply used; one that cannot be made is told, and the
  // library is made all the same.
  if (!CreateFolder(LibraryFolder(name)))
    ShowMessage("信息库“" + name + "”的文档文件夹无法建立：\n" + LastFileError(), kTitleMorv, MsgIcon::Error);
  InsertCatalogueEntry(name);
  done(kModalOk);
}
