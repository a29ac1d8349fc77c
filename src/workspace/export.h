// Document export: the dialog TExpAllFrm that copies a choice of the open library's
// documents into a folder under their own names (record name + ".doc" or ".xls").
// The workspace commands N_ExpNowDocClick, N_ExpFolderClick and N_ExpAllClick
// (members of TTxtFrm) are defined in export.cpp as well.
#pragma once

#include <QDialog>
#include <vector>

#include "workspace/exportcontrols.h"

class Library;

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class TCodeOb;
class tvrlist;

class TExpAllFrm : public QDialog {
  Q_OBJECT

 public:
  // Exports from lib, the library the listed records belong to (null: nothing is exported).
  explicit TExpAllFrm(Library* lib, QWidget* parent = nullptr);

  // Adds the documents of the list and of every folder below it, in the tree's
  // top-down order; folders themselves are not listed.
  void FillList(const tvrlist* list);
  // The record of a list item.
  const TCodeOb* ItemRecord(int row) const { return records_[static_cast<size_t>(row)]; }
  // Copies the selected documents into the chosen folder, then closes with OK.
  void bbtnBatchClick();

  QLabel* lblSay;
  QListWidget* lbObMc;
  QGroupBox* GroupBox1;
  FolderChooser* dlb;  // the target folder
  QGroupBox* rg;
  QPushButton* rbAll;
  QPushButton* rbAllNo;
  QPushButton* rbFan;
  QPushButton* bbtnBatch;
  QPushButton* BitBtn1;

 private:
  void FormCreate();
  Library* lib_;
  std::vector<const TCodeOb*> records_;  // by row of lbObMc
};
