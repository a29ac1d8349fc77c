#include "workspace/exportcontrols.h"

#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "platform/prompts.h"
#include "shell/readablecolor.h"

namespace {

enum class Selection { All, None, Invert };

void Select(QListWidget* list, Selection how) {
  for (int i = 0; i < list->count(); ++i) {
    QListWidgetItem* item = list->item(i);
    item->setSelected(how == Selection::All || (how == Selection::Invert && !item->isSelected()));
  }
}

QRadioButton* NewSelectionButton(QGroupBox* group, const char* name, const char* caption, QListWidget* list,
                                 Selection how) {
  auto* button = new QRadioButton(caption, group);
  button->setObjectName(name);
  button->setAccessibleName(caption);
  // toggled(true) comes only when the button becomes the chosen one.
  QObject::connect(button, &QRadioButton::toggled, list, [list, how](bool on) {
    if (on) Select(list, how);
  });
  return button;
}

}  // namespace

QLabel* NewMultiSelectHint(QWidget* parent) {
  auto* label = new QLabel("按Ctrl  或 Shift 键选择多项", parent);
  label->setObjectName("lblSay");
  QPalette maroon = label->palette();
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
  edtFolder = new QLineEdit(this);
  edtFolder->setObjectName("edtFolder");
  edtFolder->setAccessibleName(QString::fromStdString(title));
  edtFolder->setReadOnly(true);
  btnChoose = new QPushButton("…", this);
  btnChoose->setObjectName("btnChoose");
  btnChoose->setAccessibleName(QString::fromStdString(title));
  btnChoose->setAutoDefault(false);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edtFolder, 1);
  layout->addWidget(btnChoose);
  connect(btnChoose, &QPushButton::clicked, this, &FolderChooser::Choose);
}

void FolderChooser::SetFolder(const std::string& folder) {
  folder_ = folder;
  edtFolder->setText(QString::fromStdString(folder));
  if (OnChange) OnChange();
}

void FolderChooser::Choose() {
  if (std::optional<std::string> chosen = GetPrompts().ChooseFolder(title_, folder_)) SetFolder(*chosen);
}

DialogButtons NewDialogButtons(QDialog* dialog, const char* caption, std::function<void()> action) {
  auto* ok = new QPushButton(caption, dialog);
  ok->setObjectName("bbtnBatch");
  ok->setAccessibleName(caption);
  ok->setDefault(true);
  auto* quit = new QPushButton("退出", dialog);
  quit->setObjectName("BitBtn1");
  quit->setAccessibleName("退出");
  quit->setAutoDefault(false);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(quit);
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, action = std::move(action)] {
    action();
    dialog->done(kModalOk);
  });
  QObject::connect(quit, &QPushButton::clicked, dialog, [dialog] { dialog->done(kModalNo); });
  return {ok, quit, row};
}
