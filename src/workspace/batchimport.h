// Batch import: the dialog TBatchFrm that brings many files into the open library at
// once, each as a document under the selected folder of the tree.
// The workspace command N_BatchImpClick (a member of TTxtFrm) is defined in
// batchimport.cpp as well.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "workspace/exportcontrols.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

class TBatchFrm : public QDialog {
  Q_OBJECT

 public:
  // Brings the named files of a folder into the library.
  using ImportChosen = std::function<void(const std::string& folder, const std::vector<std::string>& names)>;

  TBatchFrm(QWidget* parent, ImportChosen import);

  // The files of the current folder that the chosen filter lets through (letter
  // case ignored), sorted by name with letter case ignored.
  void FillFiles();
  // Imports the selected files (below the selected node of the workspace tree), then
  // closes with OK. With none selected it says so and the dialog stays open (false).
  bool bbtnBatchClick();

  FolderChooser* dlb;
  QComboBox* fcbFilter;  // the import filters (docfilters.h), the last one chosen first
  QListWidget* flb;
  QLabel* lblSay;
  QGroupBox* rg;
  QPushButton* rbAll;
  QPushButton* rbAllNo;
  QPushButton* rbFan;
  QPushButton* bbtnBatch;
  QPushButton* BitBtn1;

 private:
  void FormCreate();
  ImportChosen import_;
};
