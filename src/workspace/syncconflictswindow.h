// 数据管理 → 同步冲突...: the conflict copies a file synchroniser left in the data
// folder, one row each. The open library's copies of documents and of its history's
// index are taken in as they are found (conflicthistory.h); a copy of its library
// file waits here to be merged (librarymerge.h), or kept out, as the user says.
#pragma once

#include <QDialog>
#include <vector>

#include "library/conflictcopies.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class TTxtFrm;

class TSyncConflictsFrm : public QDialog {
  Q_OBJECT
 public:
  explicit TSyncConflictsFrm(TTxtFrm& workspace, QWidget* parent = nullptr);

  QLabel* lblSummary;
  QTreeWidget* ConflictList;  // 信息库, 种类, 冲突副本, 来自, 时间
  QPushButton* btnMerge;      // 合并...: a copy of the open library's file
  QPushButton* btnClose;

  // Lists what is found now.
  void Fill();

 private:
  const ConflictCopy* Selected() const;
  void SelectionChanged();
  void MergeClick();

  TTxtFrm& workspace_;
  std::vector<ConflictCopy> copies_;
};
