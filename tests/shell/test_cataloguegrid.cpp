// The catalogue grid shared by the ledger and the picker, and the catalogue dates.
#include <gtest/gtest.h>

#include <QLocale>

#include "shell/cataloguegrid.h"
#include "shell/credate.h"
#include "shelltestsupport.h"

namespace {

// A CreDate counts days from day 0, with the fraction as the time of day. So .5 is noon and .75 is
// 18:00. For negative values the fraction still counts forward from midnight, so -1.25 is 06:00 on
// the day before day 0, not 18:00.
TEST(CreDate, ConvertsDaysSinceTheEpochBothWays) {
  const std::vector<std::pair<double, QDateTime>> cases = {
      {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
      {45000.5, QDateTime(QDate(2023, 3, 15), QTime(12, 0))},
      {45000.75, QDateTime(QDate(2023, 3, 15), QTime(18, 0))},
      {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
      {45000.999999999, QDateTime(QDate(2023, 3, 16), QTime(0, 0))},  // rounds to the next midnight
  };
  for (const auto& [days, when] : cases) {
    EXPECT_EQ(CreDateToDateTime(days), when) << days;
    // Negative values and the rounded case are not converted back. The rounded case returns as
    // midnight of the next day, which converts to 45001.0 rather than the input.
    if (days >= 0 && days != 45000.999999999) {
      EXPECT_DOUBLE_EQ(DateTimeToCreDate(when), days);
    }
  }
}

// A whole number formats as the locale's short date alone. Any other time appends the time with
// seconds. The exact layout depends on the system locale, so only its parts are checked.
TEST(CreDate, LeavesTheTimeOutAtMidnightOnly) {
  const QLocale locale = QLocale::system();
  const QString date = locale.toString(QDate(2023, 3, 15), QLocale::ShortFormat);
  EXPECT_EQ(FormatCreDate(45000.0), date);
  const double afternoon = DateTimeToCreDate(QDateTime(QDate(2023, 3, 15), QTime(13, 34, 56)));
  const QString text = FormatCreDate(afternoon);
  EXPECT_TRUE(text.startsWith(date + " ")) << text.toStdString();
  EXPECT_TRUE(text.contains("34") && text.contains("56")) << text.toStdString();  // long time: seconds shown
}

class CatalogueGridTest : public AppFolderTest {};

TEST_F(CatalogueGridTest, PickerLookHasItsOwnHeadersAndWidths) {
  AddEntry("甲", 45000.0);
  // The widths apply to columns 0 to 2, so column 1 is the 213-pixel name column.
  CatalogueGrid grid({" 信息库名称", "  建立时间", false, {30, 213, 136}});
  EXPECT_EQ(grid.horizontalHeaderItem(1)->text().toStdString(), " 信息库名称");
  EXPECT_EQ(grid.horizontalHeaderItem(2)->text().toStdString(), "  建立时间");
  EXPECT_EQ(grid.horizontalHeaderItem(1)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
  EXPECT_EQ(grid.columnWidth(1), 213);
  EXPECT_EQ(grid.item(0, 2)->text(), FormatCreDate(45000.0));
}

TEST_F(CatalogueGridTest, RefillKeepsTheSelectedRowWhileItExists) {
  for (const char* name : {"A", "B", "C"}) AddEntry(name);
  CatalogueGrid grid({"名称", "时间", true, {30, 257, 131}});
  // Row numbers here run one above entry indexes: row 3 selects Entry(2), "C".
  grid.SelectRow(3);
  EXPECT_EQ(grid.SelectedName(), "C");
  EXPECT_EQ(grid.SelectedEntry(), App().GcList->Entry(2));
  ListOnly({"A", "B"});
  grid.RefreshList();
  // After the list shrinks to two entries the selection clamps to the last row that still exists,
  // row 2 ("B").
  EXPECT_EQ(grid.Row(), 2);
  EXPECT_EQ(grid.SelectedName(), "B");
  ListOnly({});
  grid.RefreshList();
  // An empty catalogue clears the selection, so the name is empty and the entry is null.
  EXPECT_EQ(grid.rowCount(), 0) << "an empty catalogue shows a hint, no row";
  EXPECT_EQ(grid.SelectedName(), "");
  EXPECT_EQ(grid.SelectedEntry(), nullptr);
}

}  // namespace
