// Controls shared by the export dialog TExpAllFrm and the batch import dialog
// TBatchFrm: the multi-select hint, the three selection buttons acting on a list,
// and the folder chooser that stands in for the drive box and folder list.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QDialog;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;

// lblSay: "按Ctrl  或 Shift 键选择多项" in maroon.
QLabel* NewMultiSelectHint(QWidget* parent);

// The frame rg with the push buttons rbAll "全部选中", rbAllNo "全部不选" and rbFan
// "反选", each acting on the list at every press.
struct SelectionButtons {
  QGroupBox* rg;
  QPushButton* rbAll;
  QPushButton* rbAllNo;
  QPushButton* rbFan;
};
SelectionButtons NewSelectionButtons(QWidget* parent, QListWidget* list);

// bbtnBatch (the default button, with the given caption) and BitBtn1 "退出" in a
// right-aligned row. bbtnBatch runs the action and closes the dialog with OK, unless
// the action answers false (it told the user why and the dialog stays open);
// BitBtn1 closes it with No.
struct DialogButtons {
  QPushButton* bbtnBatch;
  QPushButton* BitBtn1;
  QHBoxLayout* row;
};
DialogButtons NewDialogButtons(QDialog* dialog, const char* caption, std::function<bool()> action);

// The current folder, shown as text (selectable, never edited: another folder is
// chosen with the button, which asks through the prompts seam).
class FolderChooser : public QWidget {
  Q_OBJECT

 public:
  FolderChooser(const std::string& title, QWidget* parent = nullptr);

  const std::string& Folder() const { return folder_; }
  void SetFolder(const std::string& folder);
  // Asks for a folder starting at the current one; a choice becomes current.
  void Choose();

  QLabel* lblFolder;
  QPushButton* btnChoose;
  std::function<void()> OnChange;  // after the folder changed

 private:
  std::string title_;
  std::string folder_;
};
