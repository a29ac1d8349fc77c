/*
 * Turns the program's prompt requests into Qt dialogs owned by the active window: message boxes
 * and button choices with fixed captions, a text input, and file and folder choosers set up from
 * the program's "description|patterns" filter form. It also hands targets to the desktop or starts
 * them as programs. Descriptions and Qt name filters are built in the same order, so an index
 * found in one names the same filter in the other; that index is how a chosen filter travels into
 * and out of a dialog.
 */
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

// Conversions in both directions between UTF-8 std::string and QString.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Messages and dialogs belong to the window the user is working in.
QWidget* Owner() { return QApplication::activeWindow(); }

// MsgIcon::None, and any value outside the cases, falls through to a box without an icon.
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

// Used only to find the default button. A value outside the cases maps to Ok, which a box then
// finds only if it has an OK button.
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

// anyCase: the patterns match names in any letter case (open dialogs; a save
// dialog takes a suffix from its pattern, which must stay plain).
void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& r, bool anyCase) {
  dialog.setWindowTitle(Q(r.title));
  // An empty directory leaves the dialog at its own starting folder, and an empty filter keeps
  // Qt's default filters.
  if (!r.directory.empty()) dialog.setDirectory(Q(r.directory));
  // The user sees each description as the program states it.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  if (!r.filter.empty()) dialog.setNameFilters(QtNameFilters(r.filter, anyCase));
  if (r.filterChoice && !r.filterChoice->empty()) {
    // The stored choice is matched by description; the same index selects the built name filter.
    // For example, filter "A|*.a|B|*.b" with choice "B" gives index 1, which selects "B (*.b)". An
    // unknown description gives -1, and the dialog's first filter stays selected.
    const int chosen = FilterDescriptions(r.filter).indexOf(Q(*r.filterChoice));
    if (chosen >= 0) dialog.selectNameFilter(dialog.nameFilters().value(chosen));
  }
  if (!r.fileName.empty()) dialog.selectFile(Q(r.fileName));
  if (!r.defaultSuffix.empty()) dialog.setDefaultSuffix(Q(r.defaultSuffix));
}

// Keeps the description of the filter the user chose, where the request asks for it.
void KeepFilterChoice(const QFileDialog& dialog, const FileDialogRequest& r) {
  if (!r.filterChoice) return;
  // The reverse lookup is by index as well. When the selected filter is not found, the stored
  // choice is left as it was.
  const int chosen = dialog.nameFilters().indexOf(dialog.selectedNameFilter());
  const QStringList descriptions = FilterDescriptions(r.filter);
  if (chosen >= 0 && chosen < descriptions.size()) *r.filterChoice = S(descriptions[chosen]);
}

// The desktop's default program for a MIME type, as xdg-mime tells it; true when
// xdg-mime cannot be asked, so that the desktop's own open decides.
bool HasDefaultProgram(const std::string& mimeType) {
  // Waits at most 2 s for the start and 3 s for the answer. A query that hangs is killed and
  // waited on briefly so that it does not linger.
  QProcess query;
  query.start("xdg-mime", {"query", "default", Q(mimeType)});
  if (!query.waitForStarted(2000)) return true;
  if (!query.waitForFinished(3000)) {
    query.kill();
    query.waitForFinished(1000);
    return true;
  }
  // xdg-mime prints nothing when the type has no default program.
  return !query.readAllStandardOutput().trimmed().isEmpty();
}

// A program of this installation (an executable file in the executable's own
// folder) or of the system (in its program folders: the desktop's own tools, such
// as the system information program) is started; anything else is handed to the
// desktop, which opens files with their applications and never runs them.
bool IsProgram(const QFileInfo& file) {
  if (!file.isFile() || !file.isExecutable()) return false;
  static const QStringList systemFolders = {"/usr/bin", "/usr/sbin", "/usr/local/bin", "/bin", "/sbin"};
  // The file's own folder and the executable's folder both pass through QFileInfo's absolute form,
  // so they compare in the same form. For system folders, canonicalPath resolves links, so a file
  // reached through a linked folder is judged by where it really lies.
  return QFileInfo(file.absolutePath() + "/").absoluteFilePath() == QFileInfo(Q(ExecutableDir())).absoluteFilePath() ||
         systemFolders.contains(file.canonicalPath());
}

}  // namespace

// Descriptions are the even-indexed parts. "A|*.a|B" gives "A" and "B": a description with no
// pattern part is still listed.
QStringList FilterDescriptions(const std::string& filter) {
  const QStringList parts = Q(filter).split('|');
  QStringList descriptions;
  for (int i = 0; i < parts.size(); i += 2) descriptions << parts[i];
  return descriptions;
}

// A missing pattern part becomes "*", and ';' separators become the spaces Qt expects. With
// anyCase, only ASCII letters are folded into bracket pairs; other characters pass unchanged.
QStringList QtNameFilters(const std::string& filter, bool anyCase) {
  const QStringList parts = Q(filter).split('|');
  QStringList entries;
  for (int i = 0; i < parts.size(); i += 2) {
    QString patterns = i + 1 < parts.size() ? parts[i + 1] : QString("*");
    patterns.replace(';', ' ');
    if (anyCase) {
      QString folded;
      for (const QChar c : patterns)
        folded += c.isLetter() && c.unicode() < 128 ? QString("[%1%2]").arg(c.toLower(), c.toUpper()) : QString(c);
      patterns = folded;
    }
    entries << parts[i] + " (" + patterns.trimmed() + ")";
  }
  return entries;
}

MsgAnswer QtPrompts::Message(const MessageBoxRequest& r) {
  // Plain-text format keeps the program's text from being read as rich text.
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
      // For Yes/No boxes, Escape and closing the window both answer No.
      box.setEscapeButton(QMessageBox::No);
      break;
  }
  // A default answer the box has no button for, such as Cancel on a Yes/No box, sets no default.
  // The cast holds because standard buttons added by addButton are push buttons.
  if (QAbstractButton* def = box.button(BoxButton(r.defaultAnswer)))
    box.setDefaultButton(static_cast<QPushButton*>(def));
  box.exec();
  // A close without a clicked standard button reaches the default case and falls through to the
  // escape answer below.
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

// Returns the index of the clicked caption. A default or escape index outside the captions is
// ignored when the box is set up.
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
  // With no clicked caption, the escape index is returned as given, even when it named no button.
  return r.escapeButton;
}

std::string QtPrompts::InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultText) {
  QInputDialog dialog(Owner());
  dialog.setWindowTitle(Q(caption));
  dialog.setLabelText(Q(prompt));
  dialog.setTextValue(Q(defaultText));
  dialog.setOkButtonText("确定");
  dialog.setCancelButtonText("取消");
  // A cancelled input returns defaultText, the same as accepting the text unchanged.
  return dialog.exec() == QDialog::Accepted ? S(dialog.textValue()) : defaultText;
}

std::optional<std::string> QtPrompts::OpenFile(const FileDialogRequest& r) {
  QFileDialog dialog(Owner());
  ConfigureFileDialog(dialog, r, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // The filter choice is stored only when the user accepts a file.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  KeepFilterChoice(dialog, r);
  return S(dialog.selectedFiles().first());
}

std::vector<std::string> QtPrompts::OpenFiles(const FileDialogRequest& r) {
  QFileDialog dialog(Owner());
  ConfigureFileDialog(dialog, r, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  // Cancelling gives an empty list, and the filter choice stays as it was.
  std::vector<std::string> chosen;
  if (dialog.exec() == QDialog::Accepted) {
    KeepFilterChoice(dialog, r);
    for (const QString& f : dialog.selectedFiles()) chosen.push_back(S(f));
  }
  return chosen;
}

std::optional<std::string> QtPrompts::SaveFile(const FileDialogRequest& r) {
  QFileDialog dialog(Owner());
  // The save dialog takes plain patterns (anyCase false). It does not store the filter the user
  // picks.
  ConfigureFileDialog(dialog, r, false);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The option is inverted: asking for confirmation means clearing DontConfirmOverwrite.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !r.confirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return S(dialog.selectedFiles().first());
}

std::optional<std::string> QtPrompts::ChooseFolder(const std::string& title, const std::string& start) {
  QFileDialog dialog(Owner(), Q(title), Q(start));
  dialog.setFileMode(QFileDialog::Directory);
  // Only folders are shown and returned; a cancelled chooser gives no value.
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return S(dialog.selectedFiles().first());
}

// Modal windows run themselves: the result is whatever their RunModal returns.
int QtPrompts::Exec(ModalDialog& dialog) { return dialog.RunModal(); }

bool QtPrompts::ShellOpen(const std::string& target) {
  if (target.empty()) return false;
  const QString t = Q(target);
  // The scheme needs at least two characters before the colon, so "http:" and "mailto:" count as
  // URLs while a single letter followed by a colon does not. Text that starts with "/" is always
  // treated as a path.
  static const QRegularExpression scheme(R"(^[A-Za-z][A-Za-z0-9+.\-]+:)");
  if (!t.startsWith('/') && scheme.match(t).hasMatch()) return QDesktopServices::openUrl(QUrl(t));
  const QFileInfo file(t);
  // A path that does not exist is refused before anything is started or opened.
  if (!file.exists()) return false;
  // Programs start detached, with their own folder as the working folder, so they outlive this
  // process.
  if (IsProgram(file)) return QProcess::startDetached(file.absoluteFilePath(), {}, file.absolutePath());
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

bool QtPrompts::OpenDocument(const std::string& file, const std::string& mimeType) {
  // Without a program for the type the desktop could only ask which one to use.
  if (!QFileInfo::exists(Q(file)) || !HasDefaultProgram(mimeType)) return false;
  // The path is made absolute because QUrl::fromLocalFile keeps a relative name relative.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(Q(file)).absoluteFilePath()));
}
