#include "shell/qtprompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include "platform/fsops.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Messages and dialogs belong to the window the user is working in.
QWidget* Owner() { return QApplication::activeWindow(); }

QMessageBox::Icon BoxIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Information:
      return QMessageBox::Information;
    case MsgIcon::Warning:
      return QMessageBox::Warning;
    case MsgIcon::Error:
      return QMessageBox::Critical;
    case MsgIcon::Question:
      return QMessageBox::Question;
    case MsgIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButton BoxButton(MsgAnswer answer) {
  switch (answer) {
    case MsgAnswer::Ok:
      return QMessageBox::Ok;
    case MsgAnswer::Cancel:
      return QMessageBox::Cancel;
    case MsgAnswer::Yes:
      return QMessageBox::Yes;
    case MsgAnswer::No:
      return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& r) {
  dialog.setWindowTitle(Q(r.title));
  if (!r.directory.empty()) dialog.setDirectory(Q(r.directory));
  if (!r.filter.empty()) dialog.setNameFilter(Q(QtFileFilter(r.filter)));
  if (!r.fileName.empty()) dialog.selectFile(Q(r.fileName));
  if (!r.defaultSuffix.empty()) dialog.setDefaultSuffix(Q(r.defaultSuffix));
}

// A program of this installation (an executable file in the executable's own
// folder) or of the system (in its program folders: the desktop's own tools, such
// as the system information program) is started; anything else is handed to the
// desktop, which opens files with their applications and never runs them.
bool IsProgram(const QFileInfo& file) {
  if (!file.isFile() || !file.isExecutable()) return false;
  static const QStringList systemFolders = {"/usr/bin", "/usr/sbin", "/usr/local/bin", "/bin", "/sbin"};
  return QFileInfo(file.absolutePath() + "/").absoluteFilePath() == QFileInfo(Q(ExecutableDir())).absoluteFilePath() ||
         systemFolders.contains(file.canonicalPath());
}

}  // namespace

std::string QtFileFilter(const std::string& filter) {
  const QStringList parts = Q(filter).split('|');
  static const QRegularExpression trailingPatterns(R"(\s*\([^()]*\)\s*$)");
  QStringList entries;
  for (int i = 0; i < parts.size(); i += 2) {
    QString description = parts[i];
    description.remove(trailingPatterns);
    QString patterns = i + 1 < parts.size() ? parts[i + 1] : QString("*");
    patterns.replace(';', ' ');
    entries << description + "(" + patterns.trimmed() + ")";
  }
  return S(entries.join(";;"));
}

MsgAnswer QtPrompts::Message(const MessageBoxRequest& r) {
  QMessageBox box(BoxIcon(r.icon), Q(r.title), Q(r.text), QMessageBox::NoButton, Owner());
  box.setTextFormat(Qt::PlainText);
  switch (r.buttons) {
    case MsgButtons::Ok:
      box.addButton(QMessageBox::Ok)->setText("确定");
      break;
    case MsgButtons::OkCancel:
      box.addButton(QMessageBox::Ok)->setText("确定");
      box.addButton(QMessageBox::Cancel)->setText("取消");
      break;
    case MsgButtons::YesNo:
      box.addButton(QMessageBox::Yes)->setText("是(&Y)");
      box.addButton(QMessageBox::No)->setText("否(&N)");
      box.setEscapeButton(QMessageBox::No);
      break;
  }
  if (QAbstractButton* def = box.button(BoxButton(r.defaultAnswer)))
    box.setDefaultButton(static_cast<QPushButton*>(def));
  box.exec();
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
      return MsgAnswer::Yes;
    case QMessageBox::No:
      return MsgAnswer::No;
    case QMessageBox::Cancel:
      return MsgAnswer::Cancel;
    case QMessageBox::Ok:
      return MsgAnswer::Ok;
    default:
      break;
  }
  // Closed without a button: the box's escape answer.
  return r.buttons == MsgButtons::Ok      ? MsgAnswer::Ok
         : r.buttons == MsgButtons::YesNo ? MsgAnswer::No
                                          : MsgAnswer::Cancel;
}

int QtPrompts::Choose(const ChoiceRequest& r) {
  QMessageBox box(BoxIcon(r.icon), Q(r.title), Q(r.text), QMessageBox::NoButton, Owner());
  box.setTextFormat(Qt::PlainText);
  std::vector<QPushButton*> buttons;
  for (const std::string& caption : r.buttons) buttons.push_back(box.addButton(Q(caption), QMessageBox::ActionRole));
  const auto at = [&](int index) {
    return index >= 0 && size_t(index) < buttons.size() ? buttons[size_t(index)] : nullptr;
  };
  if (QPushButton* def = at(r.defaultButton)) box.setDefaultButton(def);
  if (QPushButton* escape = at(r.escapeButton)) box.setEscapeButton(escape);
  box.exec();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
  return r.escapeButton;
}

std::string QtPrompts::InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultText) {
  QInputDialog dialog(Owner());
  dialog.setWindowTitle(Q(caption));
  dialog.setLabelText(Q(prompt));
  dialog.setTextValue(Q(defaultText));
  dialog.setOkButtonText("确定");
  dialog.setCancelButtonText("取消");
  return dialog.exec() == QDialog::Accepted ? S(dialog.textValue()) : defaultText;
}

std::optional<std::string> QtPrompts::OpenFile(const FileDialogRequest& r) {
  QFileDialog dialog(Owner());
  ConfigureFileDialog(dialog, r);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return S(dialog.selectedFiles().first());
}

std::vector<std::string> QtPrompts::OpenFiles(const FileDialogRequest& r) {
  QFileDialog dialog(Owner());
  ConfigureFileDialog(dialog, r);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  std::vector<std::string> chosen;
  if (dialog.exec() == QDialog::Accepted)
    for (const QString& f : dialog.selectedFiles()) chosen.push_back(S(f));
  return chosen;
}

std::optional<std::string> QtPrompts::SaveFile(const FileDialogRequest& r) {
  QFileDialog dialog(Owner());
  ConfigureFileDialog(dialog, r);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !r.confirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return S(dialog.selectedFiles().first());
}

std::optional<std::string> QtPrompts::ChooseFolder(const std::string& title, const std::string& start) {
  QFileDialog dialog(Owner(), Q(title), Q(start));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return S(dialog.selectedFiles().first());
}

int QtPrompts::Exec(ModalDialog& dialog) { return dialog.RunModal(); }

bool QtPrompts::ShellOpen(const std::string& target) {
  if (target.empty()) return false;
  const QString t = Q(target);
  static const QRegularExpression scheme(R"(^[A-Za-z][A-Za-z0-9+.\-]+:)");
  if (!t.startsWith('/') && scheme.match(t).hasMatch()) return QDesktopServices::openUrl(QUrl(t));
  const QFileInfo file(t);
  if (!file.exists()) return false;
  if (IsProgram(file)) return QProcess::startDetached(file.absoluteFilePath(), {}, file.absolutePath());
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}
