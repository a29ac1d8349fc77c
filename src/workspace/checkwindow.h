// The check of the open library in its window TCheckFrm ("检查信息库..."): what the
// check (library/check.h) finds, grouped by kind with counts, and 修复, which first
// asks, saying what will change, then repairs the library in memory and its
// document folder, saves it and shows the check of the result. Versions of the
// documents' history found damaged are shown in a group of their own: they are no
// problem of the library's, and the repair leaves them.
#pragma once

#include <QDialog>
#include <string>

#include "library/repair.h"

class Library;
class QLabel;
class QPushButton;
class QTreeWidget;

class TCheckFrm : public QDialog {
  Q_OBJECT
 public:
  // The tree of a window showing the library follows what a repair changes.
  explicit TCheckFrm(Library& lib, QWidget* parent = nullptr);

  QLabel* lblSummary;
  QTreeWidget* Findings;   // a row for each kind with its count, what it found below it
  QPushButton* btnRepair;  // "修复", enabled when there is something to repair
  QPushButton* btnClose;   // "关闭"

  // Checks the library again and shows what it finds.
  void RefreshReport();
  void btnRepairClick();

 private:
  Library& lib_;
  RepairPlan plan_;
  std::string kept_;  // where the last repair kept the file as it was
};
