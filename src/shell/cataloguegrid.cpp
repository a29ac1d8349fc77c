#include "shell/cataloguegrid.h"

#include <QHeaderView>

#include "platform/fsops.h"
#include "platform/prompts.h"
#include "shell/appstate.h"
#include "shell/credate.h"

CatalogueGrid::CatalogueGrid(const Look& look, QWidget* parent) : QTableWidget(parent), look_(look) {
  setColumnCount(3);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAlternatingRowColors(false);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(22);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  for (int c = 0; c < 3; ++c) setColumnWidth(c, look_.columnWidths[size_t(c)]);
  horizontalHeader()->setStretchLastSection(true);
  setAccessibleName("信息库列表");
  RefreshList();
}

void CatalogueGrid::RefreshList() {
  const int keep = currentRow();
  clear();
  const TGcList* list = App().GcList.get();
  const int count = list ? list->Count() : 0;
  setRowCount(count > 0 ? count : 1);
  const QBrush fixed = palette().button();
  for (int i = 0; i < count; ++i) {
    const TGcOb* entry = list->GetObject(i);
    auto* number = new QTableWidgetItem(QString::number(i + 1));
    number->setBackground(fixed);
    number->setTextAlignment(Qt::AlignCenter);
    setItem(i, 0, number);
    setItem(i, 1, new QTableWidgetItem(entry ? QString::fromStdString(entry->Mc) : QString()));
    setItem(i, 2, new QTableWidgetItem(entry ? FormatCreDate(entry->CreDate) : QString()));
  }
  const Qt::Alignment headerAlign = look_.centredHeaders ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
  const QString headers[3] = {QString(), look_.nameHeader, look_.dateHeader};
  for (int c = 0; c < 3; ++c) {
    auto* header = new QTableWidgetItem(headers[c]);
    header->setTextAlignment(headerAlign);
    setHorizontalHeaderItem(c, header);
  }
  setCurrentCell(std::clamp(keep, 0, rowCount() - 1), 0);
}

int CatalogueGrid::Row() const { return currentRow() + 1; }

void CatalogueGrid::SelectRow(int row) { setCurrentCell(row - 1, 0); }

std::string CatalogueGrid::SelectedName() const {
  const QTableWidgetItem* cell = item(currentRow(), 1);
  return cell ? cell->text().toStdString() : std::string();
}

TGcOb* CatalogueGrid::SelectedEntry() const { return App().GcList ? App().GcList->GetObject(Row() - 1) : nullptr; }

bool LoadListedLibrary(const std::string& name, std::unique_ptr<Library>& lib) {
  try {
    lib = Library::Load(name, DataDir(), false);
    return true;
  } catch (const std::exception&) {
    ShowMessage("文件已经被损坏！", kTitleMorv, MsgIcon::Error);
    return false;
  }
}

bool CheckLibFile(CatalogueGrid& grid) {
  const std::string name = grid.SelectedName();
  if (name.empty()) {
    ShowMessage("信息库文件不存在！", kTitleMorv, MsgIcon::Error);
    grid.RefreshList();
    return false;
  }
  // A name that cannot stand as a file (a damaged or foreign catalogue) has no
  // library file either.
  if (!UsableLibraryName(name) || !FileExists(LibraryFile(name))) {
    ShowMessage("信息库文件不存在！", kTitleMorv, MsgIcon::Error);
    // The open library keeps its entry: the workspace holds it and writes its file
    // again on the next save.
    if (!IsOpenLibrary(name)) App().GcList->DeleteOb(grid.Row() - 1);
    grid.RefreshList();
    return false;
  }
  return true;
}
