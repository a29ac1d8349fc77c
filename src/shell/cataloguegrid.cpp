/*
 * Shows App().GcList in a three-column table and loads or repairs the library behind a row.
 * RefreshList rebuilds every row at once: it numbers rows from 1, marks the library open in the
 * workspace and dates each entry with FormatCreDate. paintEvent draws the empty-catalogue hint
 * only when there are no rows. Row and SelectRow count rows from 1, while Qt counts them from 0.
 * LoadListedLibrary reads a library and, on damage, may hand over to RepairListedLibrary, which
 * reports every outcome except success and a refused password.
 */
#include "shell/cataloguegrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

#include "library/repair.h"
#include "platform/prompts.h"
#include "shell/appstate.h"
#include "shell/credate.h"
#include "shell/pictures.h"
#include "store/storefile.h"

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
  // Look supplies one width per column; the last column then stretches to fill the rest.
  for (int c = 0; c < 3; ++c) setColumnWidth(c, look_.columnWidths[size_t(c)]);
  horizontalHeader()->setStretchLastSection(true);
  setAccessibleName("信息库列表");
  // Tab leaves the grid for the window's next control instead of walking its cells.
  setTabKeyNavigation(false);
  connect(this, &QTableWidget::cellDoubleClicked, this, &CatalogueGrid::RowChosen);
  RefreshList();
}

void CatalogueGrid::keyPressEvent(QKeyEvent* event) {
  // Enter chooses the current row like a double-click; with no current row the key goes on to the
  // table's own handling.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
    emit RowChosen();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

void CatalogueGrid::RefreshList() {
  // The current row is saved before clear, which drops the items and the header items alike, so
  // the headers are rebuilt below.
  const int keep = currentRow();
  clear();
  const Catalogue* list = App().GcList.get();
  const int count = list ? list->Count() : 0;
  setRowCount(count);
  // Read by screen readers in place of the hint painted over the empty grid.
  setAccessibleDescription(count == 0 ? kEmptyCatalogueHint : "");
  // The number column takes the button colour, so it looks like a fixed column.
  const QBrush fixed = palette().button();
  for (int i = 0; i < count; ++i) {
    const TGcOb* entry = list->Entry(i);
    auto* number = new QTableWidgetItem(QString::number(i + 1));
    number->setBackground(fixed);
    number->setTextAlignment(Qt::AlignCenter);
    setItem(i, 0, number);
    // A null entry shows an empty name and date and is never marked open.
    const std::string name = entry ? entry->Mc : std::string();
    auto* nameItem = new QTableWidgetItem(QString::fromStdString(name));
    if (!name.empty() && IsOpenLibrary(name)) {
      QFont bold = font();
      bold.setBold(true);
      nameItem->setFont(bold);
      nameItem->setIcon(PictureIcon(Picture::OpenLibrary));
      nameItem->setToolTip(kOpenMark);
      nameItem->setData(Qt::AccessibleDescriptionRole, kOpenMark);
    }
    setItem(i, 1, nameItem);
    setItem(i, 2, new QTableWidgetItem(entry ? FormatCreDate(entry->CreDate) : QString()));
  }
  const Qt::Alignment headerAlign = look_.centredHeaders ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
  const QString headers[3] = {QString(), look_.nameHeader, look_.dateHeader};
  for (int c = 0; c < 3; ++c) {
    auto* header = new QTableWidgetItem(headers[c]);
    header->setTextAlignment(headerAlign);
    setHorizontalHeaderItem(c, header);
  }
  // The saved row is clamped into range: 5 with 3 rows becomes the last row, and -1, meaning
  // nothing was selected, becomes the first.
  if (count > 0) setCurrentCell(std::clamp(keep, 0, count - 1), 0);
}

void CatalogueGrid::SelectName(const std::string& name) {
  const int index = App().GcList ? App().GcList->Find(name) : -1;
  // Find counts from 0 and SelectRow from 1, hence the added 1; an unlisted name leaves the
  // selection as it is.
  if (index >= 0) SelectRow(index + 1);
}

void CatalogueGrid::paintEvent(QPaintEvent* event) {
  QTableWidget::paintEvent(event);
  // The hint is painted over the viewport only when the table has no rows.
  if (rowCount() > 0) return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::PlaceholderText));
  painter.drawText(viewport()->rect().adjusted(12, 12, -12, -12), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   kEmptyCatalogueHint);
}

// currentRow is -1 with no selection, so Row gives 0.
int CatalogueGrid::Row() const { return currentRow() + 1; }

void CatalogueGrid::SelectRow(int row) { setCurrentCell(row - 1, 0); }

std::string CatalogueGrid::SelectedName() const {
  const QTableWidgetItem* cell = item(currentRow(), 1);
  return cell ? cell->text().toStdString() : std::string();
}

const TGcOb* CatalogueGrid::SelectedEntry() const { return App().GcList ? App().GcList->Entry(Row() - 1) : nullptr; }

bool LoadListedLibrary(const std::string& name, std::unique_ptr<Library>& lib, bool offerRepair) {
  bool damaged = false;
  try {
    // A null lib, from a missing file or a refused password, is not damage by itself.
    lib = Library::Load(name, DataDir(), false);
    // A damaged file whose own header asks a password, the prompt refused: its
    // damage is told all the same, so that it can be repaired.
    damaged = !lib && offerRepair && CompressedDataDamaged(LibraryFile(name));
  } catch (const std::exception&) {
    // Any exception from loading counts as a damaged file.
    damaged = true;
  }
  // An undamaged load answers true even when lib is null, so callers must check lib.
  if (!damaged) return true;
  // A program that only reads the folder cannot repair anything in it.
  if (!offerRepair || App().ReadOnly) {
    ShowMessage(kDamagedFileMessage, kTitleMorv, MsgIcon::Error);
    return false;
  }
  // No is preselected; any answer but Yes leaves the file as it is.
  if (ShowMessage(std::string(kDamagedFileMessage) + "\n尝试修复?", kTitleMorv, MsgIcon::Error, MsgButtons::YesNo,
                  MsgAnswer::No) != MsgAnswer::Yes)
    return false;
  return RepairListedLibrary(name, lib);
}

bool RepairListedLibrary(const std::string& name, std::unique_ptr<Library>& lib) {
  std::string why;
  try {
    // Repaired and NothingToRepair answer true and keep lib; every other outcome drops lib below.
    switch (RepairLibraryFile(name, DataDir(), &lib)) {
      case RepairOutcome::Repaired:
      case RepairOutcome::NothingToRepair:
        return true;
      case RepairOutcome::NotOpened:
        return false;  // the password was refused: nothing to tell
      case RepairOutcome::ReadOnly:
        why = "信息库文件不允许写入。";
        break;
      case RepairOutcome::NotKept:
        why = "无法在它旁边保留修复前的信息库文件。";
        break;
      case RepairOutcome::NotSaved:
        // LastSaveError supplies the reason the repaired library could not be written.
        why = LastSaveError();
        break;
    }
  } catch (const std::exception&) {
    // An exception from the repair is reported as a header too damaged to read.
    why = "信息库文件的开头已经损坏，无法读取。";
  }
  // lib is reset, so no library from a failed repair reaches the caller.
  lib.reset();
  ShowMessage("信息库「" + name + "」无法修复：\n" + why, kTitleMorv, MsgIcon::Error);
  return false;
}

bool CheckLibFile(CatalogueGrid& grid) {
  // The open library keeps its entry: the workspace holds it and writes its file
  // again on the next save.
  const bool found = App().GcList->CheckLibraryFile(grid.Row() - 1, IsOpenLibrary(grid.SelectedName()));
  // A failed check refills the grid from GcList, so the rows show the catalogue as it now stands.
  if (!found) grid.RefreshList();
  return found;
}
