/*
 * Builds the controls that the export and batch import dialogs share. Each selection button holds
 * its list and a Selection mode in its click handler and rewrites every item's selected state on
 * each press. The hint label's maroon is adjusted to stay readable against the window colour.
 * FolderChooser keeps the folder as a string, mirrors it in a label and calls OnChange on each
 * set. NewDialogButtons wires a captioned button to an action whose answer decides whether the
 * dialog closes with kModalOk.
 */
#include "workspace/exportcontrols.h"

#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/prompts.h"
#include "shell/readablecolor.h"

namespace {

enum class Selection { All, None, Invert };

// All selects every item and None clears every item, while Invert flips each one: with A selected
// and B not, Invert leaves only B selected.
void Select(QListWidget* list, Selection how) {
  for (int i = 0; i < list->count(); ++i) {
    QListWidgetItem* item = list->item(i);
    item->setSelected(how == Selection::All || (how == Selection::Invert && !item->isSelected()));
  }
}

QPushButton* NewSelectionButton(QGroupBox* group, const char* name, const char* caption, QListWidget* list,
                                Selection how) {
  auto* button = new QPushButton(caption, group);
  button->setObjectName(name);
  button->setAccessibleName(caption);
  // Enter in the list presses the dialog's own button, never one of these.
  button->setAutoDefault(false);
  // The list is the connection's context, so the handler stops running once the list is destroyed.
  QObject::connect(button, &QPushButton::clicked, list, [list, how] { Select(list, how); });
  return button;
}

}  // namespace

QLabel* NewMultiSelectHint(QWidget* parent) {
  auto* label = new QLabel("按Ctrl  或 Shift 键选择多项", parent);
  label->setObjectName("lblSay");
  QPalette maroon = label->palette();
  // The maroon is passed through ReadableOn against the label's own window colour, so a dark
  // palette still shows it.
  maroon.setColor(QPalette::WindowText, ReadableOn(QColor(128, 0, 0), maroon.color(QPalette::Window)));
  label->setPalette(maroon);
  return label;
}

SelectionButtons NewSelectionButtons(QWidget* parent, QListWidget* list) {
  SelectionButtons b{};
  b.rg = new QGroupBox(parent);
  b.rg->setObjectName("rg");
  b.rbAll = NewSelectionButton(b.rg, "rbAll", "全部选中", list, Selection::All);
  b.rbAllNo = NewSelectionButton(b.rg, "rbAllNo", "全部不选", list, Selection::None);
  b.rbFan = NewSelectionButton(b.rg, "rbFan", "反选", list, Selection::Invert);
  auto* layout = new QHBoxLayout(b.rg);
  layout->addWidget(b.rbAll);
  layout->addWidget(b.rbAllNo);
  layout->addWidget(b.rbFan);
  return b;
}

FolderChooser::FolderChooser(const std::string& title, QWidget* parent) : QWidget(parent), title_(title) {
  lblFolder = new QLabel(this);
  lblFolder->setObjectName("lblFolder");
  lblFolder->setAccessibleName(QString::fromStdString(title));
  lblFolder->setTextFormat(Qt::PlainText);
  lblFolder->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // A long path wraps rather than widening the dialog.
  lblFolder->setWordWrap(true);
  btnChoose = new QPushButton("…", this);
  btnChoose->setObjectName("btnChoose");
  btnChoose->setAccessibleName(QString::fromStdString(title));
  btnChoose->setAutoDefault(false);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lblFolder, 1);
  layout->addWidget(btnChoose);
  connect(btnChoose, &QPushButton::clicked, this, &FolderChooser::Choose);
}

void FolderChooser::SetFolder(const std::string& folder) {
  folder_ = folder;
  lblFolder->setText(QString::fromStdString(folder));
  // OnChange fires on every set, including the first folder from FormCreate and a re-choice of the
  // same folder.
  if (OnChange) OnChange();
}

void FolderChooser::Choose() {
  // A cancelled prompt answers no folder, which leaves the current one and fires no OnChange.
  if (std::optional<std::string> chosen = GetPrompts().ChooseFolder(title_, folder_)) SetFolder(*chosen);
}

DialogButtons NewDialogButtons(QDialog* dialog, const char* caption, std::function<bool()> action) {
  auto* ok = new QPushButton(caption, dialog);
  ok->setObjectName("bbtnBatch");
  ok->setAccessibleName(caption);
  // As the default button, Enter anywhere in the dialog presses it.
  ok->setDefault(true);
  auto* quit = new QPushButton("退出", dialog);
  quit->setObjectName("BitBtn1");
  quit->setAccessibleName("退出");
  quit->setAutoDefault(false);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(quit);
  // The action is moved into the handler, and an answer of false leaves the dialog open.
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, action = std::move(action)] {
    if (action()) dialog->done(kModalOk);
  });
  QObject::connect(quit, &QPushButton::clicked, dialog, [dialog] { dialog->done(kModalNo); });
  return {ok, quit, row};
}
