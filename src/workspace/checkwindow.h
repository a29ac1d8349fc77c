// The check of the open library in its window TCheckFrm ("检查信息库..."): what the
// check (library/check.h) finds, grouped by kind with counts, and 修复, which first
// asks, saying what will change, then repairs the library in memory and its
// document folder, saves it and shows the check of the result. Versions of the
// documents' history found damaged are shown in a group of their own: they are no
// problem of the library's, and the repair leaves them.
//
// What the repair leaves to the user has its actions on the selected row, each
// enabled where it fits the row's kind: the record shown in the tree (the window
// closes so that it can be renamed, deleted or opened there), the document folder
// opened in the desktop's file manager, and a file no record names moved into the
// library's recycle bin (one step of the undo history).
#pragma once

#include <QDialog>
#include <string>

#include "library/repair.h"

class Library;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCodeOb;

class TCheckFrm : public QDialog {
  Q_OBJECT
 public:
  // The tree of a window showing the library follows what a repair changes.
  explicit TCheckFrm(Library& lib, QWidget* parent = nullptr);

  QLabel* lblSummary;
  // A row for each kind with its count, what it found below it; every column as
  // wide as its widest text, so that nothing is cut.
  QTreeWidget* Findings;
  QPushButton* btnShowNode;    // "在树中选中": a row of a record
  QPushButton* btnOpenFolder;  // "打开所在文件夹": a row of a file, there or missing
  QPushButton* btnToBin;       // "移到回收站": a file no record names
  QPushButton* btnRepair;      // "修复", enabled when there is something to repair
  QPushButton* btnClose;       // "关闭"

  // Checks the library again and shows what it finds.
  void RefreshReport();
  void btnRepairClick();
  void btnShowNodeClick();
  void btnOpenFolderClick();
  void btnToBinClick();

  // The record 在树中选中 chose; null when the window closed otherwise.
  const TCodeOb* RecordToShow() const { return show_; }

 private:
  // The row actions enabled for the selected row.
  void EnableRowActions();
  QTreeWidgetItem* SelectedRow() const;

  Library& lib_;
  RepairPlan plan_;
  std::string kept_;  // where the last repair kept the file as it was
  const TCodeOb* show_ = nullptr;
};
