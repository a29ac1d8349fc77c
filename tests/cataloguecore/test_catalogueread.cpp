// The catalogue read without Qt: its dates, and the list made anew from the library
// files when the catalogue file cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "cataloguecore/cataloguedates.h"
#include "cataloguecore/catalogueread.h"
#include "library/appfolder.h"
#include "platform/fsops.h"
#include "store/storefile.h"
#include "testfiles.h"

namespace {

// A CreDate counts days from 1899-12-30, and its fraction is the time of day: 1.25 is day 1 plus 6
// of 24 hours. 46371.99998 gives 86398.27 seconds into the day, shown as 23:59:58.
// 46372.9999999999 reads as the next midnight.
TEST(CatalogueDates, DaysSinceTheEpochReadAsTheirDateAndTime) {
  const struct {
    double creDate;
    const char* text;
  } cases[] = {
      {0, "1899-12-30T00:00:00"},
      {1.25, "1899-12-31T06:00:00"},
      {45000.5, "2023-03-15T12:00:00"},
      {-1.5, "1899-12-29T12:00:00"},
      {60.0, "1900-02-28T00:00:00"},
      {46371.99998, "2026-12-15T23:59:58"},
      {46372.9999999999, "2026-12-17T00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(CreDateText(c.creDate), c.text) << c.creDate;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char expected[32];
  std::strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%S", &local);
  // CreDateOfTime and CreDateText use local time, so the round trip matches localtime_r.
  EXPECT_EQ(CreDateText(CreDateOfTime(now)), expected);
}

TEST(CatalogueRead, ADamagedCatalogueIsListedFromTheLibraryFilesByName) {
  RegisterRecordClasses();
  TempDir tmp;
  const std::string data = tmp.Root();
  TCodeList empty;
  for (const char* name : {"乙", "甲", "a"}) ASSERT_TRUE(SaveFile(empty, data + name + ".xxk", kProgressMax, false));
  WriteFile(data + "..xxk", "not a library name");
  ASSERT_TRUE(CreateFolder(data + "folder.xxk"));
  // Without a catalogue file, nothing is rebuilt from the library files.
  EXPECT_EQ(ReadCatalogue(data).list->Count(), 0) << "no catalogue file: nothing listed";

  WriteFile(data + kCatalogueFile, "garbage");
  const CatalogueRead read = ReadCatalogue(data);
  EXPECT_FALSE(read.damage.empty());
  std::vector<std::string> names;
  for (int i = 0; i < read.list->Count(); ++i) names.push_back(read.list->GetObject(i)->Mc);
  // Only the three real library files are listed, sorted by name: "a" first, then 乙 and 甲 in the
  // order of their UTF-8 bytes.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "乙", "甲"}));
  struct stat about {};
  ASSERT_EQ(stat((data + "甲.xxk").c_str(), &about), 0);
  // A rebuilt entry is dated with its file's modification time, compared to the second.
  EXPECT_EQ(CreDateText(read.list->GetObject(2)->CreDate), CreDateText(CreDateOfTime(about.st_mtime)));
  // Reading never writes over the damaged file.
  EXPECT_EQ(ReadFile(data + kCatalogueFile), "garbage");
}

}  // namespace
