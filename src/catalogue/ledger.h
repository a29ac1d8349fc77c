// The catalogue ledger: lists the libraries and carries every operation on a
// library as a whole. Shown modally; ends with kModalOk when a library was opened
// (CurCodeList, CurAttOb and CurGcOb then describe it), else with kModalCancel.
#pragma once

#include <QDialog>
#include <string>

#include <string>
#include "library/librariessearch.h"

class CatalogueGrid;
class QFrame;
class QToolButton;
class TLedgerSearch;

class TGcTzFrm : public QDialog {
  Q_OBJECT
 public:
  explicit TGcTzFrm(QWidget* parent = nullptr);

  // The command bar on the right, one group "信息库操作" of nine items.
  QFrame* fcOutlookBar1;
  QWidget* fcOutlookBar1OutlookList1;  // the items, flat buttons named after their handlers
  CatalogueGrid* sgFileList;
  TLedgerSearch* LedgerSearch;  // above the list: every library searched at once
  QToolButton* sbUp;            // "信息库上移"
  QToolButton* sbDown;          // "信息库下移"

  void RefreshList();
  bool CheckLibFile();

  void fcOutlookBar1OutlookList1Items0Click();  // open
  void fcOutlookBar1OutlookList1Items1Click();  // new
  void fcOutlookBar1OutlookList1Items2Click();  // delete
  void fcOutlookBar1OutlookList1Items4Click();  // import
  void fcOutlookBar1OutlookList1Items3Click();  // export
  void fcOutlookBar1OutlookList1Items5Click();  // rename
  void LibraryBinClick();                       // the bin of deleted libraries
  void fcOutlookBar1OutlookList1Items6Click();  // leave the ledger
  void fcOutlookBar1OutlookList1Items7Click();  // quit the program
  void sgFileListDblClickCell();
  void sbUpClick();
  void sbDownClick();
  // A result of the search: its library is opened (as 打开信息库 opens it) and the
  // workspace selects the node.
  void OpenFound(const std::string& library, const FoundNode& found);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildCommandBar();
};
