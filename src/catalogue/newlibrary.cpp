/*
 * Builds the new-library dialog: a name field offered as 新建信息库 with its text selected, plus OK and
 * Cancel. Keystrokes in the field pass through FilterNameKey, and OK is enabled only while the
 * name has non-blank text. OK asks App().GcList->Create to make the library, and the dialog closes
 * with kModalOk only when the library was made.
 */
#include "catalogue/newlibrary.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/prompts.h"
#include "platform/text.h"
#include "shell/appstate.h"
#include "shell/labelededit.h"
#include "shell/namefilter.h"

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
  // Since Cancel is not auto-default, Enter presses OK even while Cancel has focus.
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
  // Selected, so that the name typed first takes the offered one's place.
  GcMcLedt->Edit()->selectAll();
}

void TNewGcFrm::GcMcLedtChange() { bbtnOk->setEnabled(!TrimBlanks(GcMcLedt->text().toStdString()).empty()); }

bool TNewGcFrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == GcMcLedt->Edit() && event->type() == QEvent::KeyPress) {
    // Only keys that type a character are passed to FilterNameKey. The event still goes on to
    // QDialog::eventFilter, so this filter does not consume it.
    const QChar key = TypedChar(static_cast<QKeyEvent*>(event));
    if (!key.isNull()) FilterNameKey(GcMcLedt, key);
  }
  return QDialog::eventFilter(watched, event);
}

void TNewGcFrm::bbtnOkClick() {
  switch (App().GcList->Create(GcMcLedt->text().toStdString())) {
    case Catalogue::Creation::Made:
      done(kModalOk);
      break;
    // A name already in the catalogue keeps the dialog open, with focus returned to the name for
    // editing.
    case Catalogue::Creation::Exists:
      GcMcLedt->setFocus();
      break;
    case Catalogue::Creation::Failed:
      // The dialog stays open with the name as typed.
      break;
  }
}
