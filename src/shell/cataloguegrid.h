// The grid that shows the catalogue, shared by the ledger and the secondary-library
// picker: a fixed number column, the name and the creation date, one row per entry,
// whole rows selected, nothing editable. An empty catalogue shows no row but a hint
// that says how to make the first library; the library open in the workspace is
// marked (bold, with the open picture, described as kOpenMark).
#pragma once

#include <QTableWidget>
#include <array>
#include <memory>
#include <string>

#include "library/library.h"
#include "store/records.h"

inline const char* const kEmptyCatalogueHint = "还没有信息库。请用“新建信息库”建立第一个信息库。";
inline const char* const kOpenMark = "已打开";

class CatalogueGrid : public QTableWidget {
  Q_OBJECT
 public:
  struct Look {
    QString nameHeader;
    QString dateHeader;
    bool centredHeaders;
    std::array<int, 3> columnWidths;
  };
  CatalogueGrid(const Look& look, QWidget* parent = nullptr);

  // Refills every row from App().GcList; the selected row stays where it was when
  // it still exists.
  void RefreshList();
  // Selects the row of the library of that name, if it is listed.
  void SelectName(const std::string& name);
  // The selected row counted as the catalogue's grid counts it: 1 for the first
  // entry, 0 when nothing is selected.
  int Row() const;
  void SelectRow(int row);
  // The name shown in the selected row (empty when none is) and the catalogue entry
  // behind it (null when none).
  std::string SelectedName() const;
  const TGcOb* SelectedEntry() const;

 signals:
  // A row was double-clicked, or Enter pressed on it.
  void RowChosen();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Look look_;
};

// Checks that the library of the selected row can be opened
// (Catalogue::CheckLibraryFile); the entry of the library open in the workspace is
// kept. The grid is refilled after a failed check.
bool CheckLibFile(CatalogueGrid& grid);

// Reads the library of that name from the data folder into lib (null when there is
// no file or the password was refused). A damaged file is told ("文件已经被损坏！")
// and answers false; with offerRepair the message asks "尝试修复?" too, and Yes
// repairs the file (RepairListedLibrary).
bool LoadListedLibrary(const std::string& name, std::unique_ptr<Library>& lib, bool offerRepair = false);
// Repairs the file of the library of that name (library/repair.h) and hands over
// the library repaired. False, with a message saying why, when it could not be
// repaired; false without one when its password was refused.
bool RepairListedLibrary(const std::string& name, std::unique_ptr<Library>& lib);
