// The ledger's offer to repair a library that fails to open: "文件已经被损坏！"
// asks "尝试修复?", and Yes repairs the file and opens the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "catalogue/ledger.h"
#include "library/docfiles.h"
#include "platform/prompts.h"
#include "scriptedprompts.h"
#include "shell/cataloguegrid.h"
#include "shell/modal.h"
#include "shelltestsupport.h"
#include "store/storefile.h"

namespace {

namespace fs = std::filesystem;

// The prompt expected whenever repair is offered: the damage message, then the question on a
// second line. The read-only test expects the first line alone.
const char* const kQuestion = "文件已经被损坏！\n尝试修复?";

// Each test damages the saved file of 坏 in its own way and runs the ledger's first outlook item
// handler. It then checks the prompt, the dialog's modal result, App().CurLib and whether a copy
// was kept aside.
class LedgerRepairTest : public AppFolderTest {
 protected:
  // The library 坏 of 20 documents (ids 1 to 20, each with its file, the counter
  // 21), listed; whole holds its file as saved.
  void SetUp() override {
    AppFolderTest::SetUp();
    TCodeList records;
    for (int32_t id = 1; id <= 20; ++id) {
      records.AddOb(NewDocRecord("文档" + std::to_string(id), DtDoc, id));
      WriteFile(DocFileName(LibraryFolder("坏"), "文档" + std::to_string(id), id, ".doc"), "content");
    }
    records.GetMaxId();
    // The counter is set to 21, one past the highest document id, so the repaired library's
    // Counter() can be compared with it.
    records.GetAttOb()->ID = 21;
    ASSERT_TRUE(SaveFile(records, LibraryFile("坏"), kProgressMax, false));
    // The file is read back after saving, so each test cuts bytes from the form actually written
    // to disk.
    whole = ReadFile(LibraryFile("坏"));
    AddEntry("坏");
    ledger = std::make_unique<TGcTzFrm>();
    // Row 1 is selected so that the handler acts on 坏, the only entry added.
    ledger->sgFileList->SelectRow(1);
  }
  // True once any file in the data folder starts with "坏.xxk.before-repair-". rfind with position
  // 0 is a prefix test.
  bool Kept() const {
    for (const auto& entry : fs::directory_iterator(DataDir()))
      if (entry.path().filename().string().rfind("坏.xxk.before-repair-", 0) == 0) return true;
    return false;
  }

  std::string whole;
  std::unique_ptr<TGcTzFrm> ledger;
};

TEST_F(LedgerRepairTest, YesRepairsTheFileAndOpensTheLibrary) {
  // Only the first half of the file is kept. Part of the documents can still be read, and the rest
  // must be found again.
  const std::string cut = whole.substr(0, whole.size() / 2);
  WriteFile(LibraryFile("坏"), cut);
  ScriptedPrompts prompts;
  prompts.ExpectMessage(kQuestion, MsgAnswer::Yes);
  ledger->fcOutlookBar1OutlookList1Items0Click();
  EXPECT_EQ(prompts.last().buttons, MsgButtons::YesNo);
  // No is the default, so pressing Enter at the question leaves the file unchanged.
  EXPECT_EQ(prompts.last().defaultAnswer, MsgAnswer::No);
  EXPECT_EQ(ModalResult(*ledger), kModalOk);
  ASSERT_NE(App().CurLib, nullptr);
  EXPECT_EQ(App().CurLib->Name(), "坏");

  // The documents read stay where they were, the rest are found again under their ids.
  std::vector<int32_t> ids;
  WalkRecords(&App().CurLib->Records(), [&ids](const TCodeOb& record) {
    if (record.IsDocument()) ids.push_back(record.ID);
    return true;
  });
  std::sort(ids.begin(), ids.end());
  std::vector<int32_t> all(20);
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(ids, all);
  const tvrlist& top = App().CurLib->Records();
  // Documents found again are gathered under the last top-level node, 找回的文档.
  EXPECT_EQ(top.ObAt(top.Count() - 1)->Mc, "找回的文档");
  // The counter saved before the damage, 21, survives the repair.
  EXPECT_EQ(App().CurLib->Counter(), 21);
  EXPECT_TRUE(Kept());
}

// A file cut after its compressed data is damaged from the start, with no password
// window in between.
TEST_F(LedgerRepairTest, AFileCutAfterItsDataAsksNoPassword) {
  // Dropping the last two bytes keeps the compressed data whole. InstalledQtStoreUi puts the
  // store's windows in place, so a password window could appear if one were asked for.
  WriteFile(LibraryFile("坏"), whole.substr(0, whole.size() - 2));
  InstalledQtStoreUi storeWindows;
  ScriptedPrompts prompts;
  prompts.ExpectMessage(kQuestion, MsgAnswer::Yes);
  ledger->fcOutlookBar1OutlookList1Items0Click();
  EXPECT_EQ(ModalResult(*ledger), kModalOk);
  ASSERT_NE(App().CurLib, nullptr);
  EXPECT_EQ(App().CurLib->Records().Count(), 20);
  EXPECT_TRUE(Kept());
}

TEST_F(LedgerRepairTest, NoLeavesTheFileAsItIs) {
  const std::string cut = whole.substr(0, whole.size() / 2);
  WriteFile(LibraryFile("坏"), cut);
  ScriptedPrompts prompts;
  prompts.ExpectMessage(kQuestion, MsgAnswer::No);
  ledger->fcOutlookBar1OutlookList1Items0Click();
  EXPECT_NE(ModalResult(*ledger), kModalOk);
  EXPECT_EQ(App().CurLib, nullptr);
  // After No, the file still holds exactly the cut bytes, and no copy is made.
  EXPECT_EQ(ReadFile(LibraryFile("坏")), cut);
  EXPECT_FALSE(Kept());
}

TEST_F(LedgerRepairTest, AFileThatCannotBeReadAtAllIsToldAndNothingOpens) {
  // Only 9 bytes are kept, so after Yes the repair itself fails. An error message follows, and
  // nothing opens.
  WriteFile(LibraryFile("坏"), whole.substr(0, 9));
  ScriptedPrompts prompts;
  prompts.ExpectMessage(kQuestion, MsgAnswer::Yes);
  prompts.ExpectMessage("信息库「坏」无法修复：\n信息库文件的开头已经损坏，无法读取。");
  ledger->fcOutlookBar1OutlookList1Items0Click();
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  EXPECT_NE(ModalResult(*ledger), kModalOk);
  EXPECT_EQ(App().CurLib, nullptr);
  EXPECT_FALSE(Kept());
}

TEST_F(LedgerRepairTest, AProgramThatOnlyReadsTheFolderOffersNoRepair) {
  WriteFile(LibraryFile("坏"), whole.substr(0, whole.size() / 2));
  // With ReadOnly set, the damage is only told, with an OK button and no question.
  App().ReadOnly = true;
  ScriptedPrompts prompts;
  prompts.ExpectMessage("文件已经被损坏！");
  ledger->fcOutlookBar1OutlookList1Items0Click();
  EXPECT_EQ(prompts.last().buttons, MsgButtons::Ok);
  EXPECT_EQ(App().CurLib, nullptr);
  EXPECT_FALSE(Kept());
}

}  // namespace
