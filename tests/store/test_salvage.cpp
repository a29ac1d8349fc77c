// What the tolerant load keeps of a library file cut short: records read whole, never
// one that lost the fields after the place of the cut.
#include <gtest/gtest.h>

#include "store/records.h"
#include "store/storefile.h"
#include "storetestsupport.h"

namespace {

TCodeOb& Add(tvrlist& list, const std::string& name, TDocType kind, int32_t id, const std::string& text = "") {
  auto record = std::make_unique<TCodeOb>();
  record->Mc = name;
  record->NodeStyle = kind;
  record->ID = id;
  record->NodeID = id + 100;
  record->Text = text;
  TCodeOb& added = *record;
  list.AddOb(std::move(record));
  return added;
}

TCodeOb& AddFolder(tvrlist& list, const std::string& name) {
  TCodeOb& folder = Add(list, name, DtFolder, 0);
  folder.ChildList = std::make_unique<TCodeList>();
  folder.IsExpand = true;
  return folder;
}

// Folders two deep, documents of other kinds (their extension in Text) and of the
// kinds' own, an empty folder and one without a list.
void MakeLibrary(TCodeList& lib) {
  lib.GetMaxId();
  lib.GetAttOb()->ID = 9;
  TCodeOb& contracts = AddFolder(lib, "合同");
  Add(*contracts.ChildList, "扫描件", DtDoc, 1, ".pdf");
  TCodeOb& year = AddFolder(*contracts.ChildList, "2024");
  Add(*year.ChildList, "报告", DtDoc, 2, ".pdf");
  Add(*year.ChildList, "表", DtXls, 3);
  Add(*contracts.ChildList, "说明", DtDoc, 4);
  Add(lib, "封面", DtDoc, 5, ".pdf");
  AddFolder(lib, "空");
  Add(lib, "无", DtFolder, 0);
  Add(lib, "预算", DtXls, 6, ".xlsx");
}

// A record with every field and everything below it.
std::string Whole(const TCodeOb& record) {
  std::string picture = record.Mc + "|" + std::to_string(record.ID) + "|" + std::to_string(record.NodeID) + "|" +
                        std::to_string(record.NodeStyle) + "|" + record.Text + "|" + (record.IsExpand ? "+" : "-");
  if (!record.ChildList) return picture + "|nil";
  picture += "(";
  for (const TVrObPtr& child : record.ChildList->Items()) picture += Whole(static_cast<const TCodeOb&>(*child)) + " ";
  return picture + ")";
}

int64_t Count(const tvrlist& list) {
  int64_t records = list.Count();
  for (const TVrObPtr& ob : list.Items())
    if (const auto& record = static_cast<const TCodeOb&>(*ob); record.ChildList) records += Count(*record.ChildList);
  return records;
}

// Every salvaged record is the original at its place, whole. Only the last of a list
// may be cut: a folder whose list holds the cut, its fields before the list whole and
// its list salvaged the same way (the fields after the list are not in the data).
void ExpectSalvaged(const tvrlist& salvaged, const tvrlist& original) {
  ASSERT_LE(salvaged.Count(), original.Count());
  for (int i = 0; i < salvaged.Count(); ++i) {
    const auto& got = static_cast<const TCodeOb&>(*salvaged.ObAt(i));
    const auto& want = static_cast<const TCodeOb&>(*original.ObAt(i));
    if (Whole(got) == Whole(want)) continue;
    SCOPED_TRACE(want.Mc);
    ASSERT_EQ(i, salvaged.Count() - 1) << "only the last record of a list may be cut";
    EXPECT_EQ(got.NodeStyle, DtFolder);
    EXPECT_EQ(got.Mc, want.Mc);
    EXPECT_EQ(got.ID, want.ID);
    EXPECT_EQ(got.NodeID, want.NodeID);
    ASSERT_TRUE(got.ChildList && got.ChildList->Count() > 0) << "a record cut short that holds nothing read";
    ExpectSalvaged(*got.ChildList, *want.ChildList);
  }
}

TEST(Salvage, ALibraryCutAtEveryByteKeepsOnlyRecordsReadWhole) {
  RegisterRecordClasses();
  TCodeList original;
  MakeLibrary(original);
  TempDir dir;
  const std::string path = dir.Path("甲.xxk");
  ASSERT_TRUE(SaveFile(original, path, kDefaultProgressMax, false));
  const std::string file = ReadFile(path);
  const std::string stream = Inflate(file);
  ASSERT_FALSE(stream.empty());

  const struct {
    const char* form;
    const std::string& bytes;
  } forms[] = {{"stream", stream}, {"compressed", file}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.form);
    size_t salvages = 0;
    int64_t records = 0;
    for (size_t length = 1; length < form.bytes.size(); ++length) {
      SCOPED_TRACE(length);
      WriteFile(path, form.bytes.substr(0, length));
      TCodeList salvaged;
      std::optional<size_t> damagedAt;
      try {
        ASSERT_TRUE(LoadFileTolerant(salvaged, path, damagedAt));
      } catch (const StoreError&) {
        continue;  // cut inside the header
      }
      ++salvages;
      ExpectSalvaged(salvaged, original);
      // Read whole when the cut took only the last token, which the reader never needs.
      if (!damagedAt) {
        EXPECT_EQ(Count(salvaged), Count(original));
      }
      // More data never salvages fewer records.
      EXPECT_GE(Count(salvaged), records);
      records = Count(salvaged);
    }
    EXPECT_EQ(records, Count(original));
    EXPECT_GT(salvages, form.bytes.size() / 2);
  }
}

}  // namespace
