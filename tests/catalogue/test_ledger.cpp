// The catalogue ledger's commands on a temporary application folder, every
// question answered through the scripted prompts.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "catalogue/ledger.h"
#include "catalogue/newlibrary.h"
#include "mainwindow/mainwindow.h"
#include "platform/fsops.h"
#include "scriptedprompts.h"
#include "shell/binwindow.h"
#include "shell/cataloguegrid.h"
#include "shell/inputform.h"
#include "shell/labelededit.h"
#include "shell/modal.h"
#include "shelltestsupport.h"
#include "store/storefile.h"

#include <QLineEdit>
#include <QPushButton>

namespace fs = std::filesystem;

namespace {

// Message shown when a listed library's file cannot be found: the open command shows it for a
// removed file and also for entry names that cannot be file names.
const char* const kMissing = "信息库文件不存在！";
// Message for a name that cannot be a library file, such as one with a slash or colon, or "." and
// "..". Rename, export and import all show it.
const char* const kIllegal = "信息库名为非法值!";
// Message for a name of 252 bytes, which rename and export both refuse.
const char* const kTooLong = "信息库名太长";

// The handler of the rename input: types the new name and presses OK, or cancels.
std::function<int(ModalDialog&)> Rename(const std::string& newName, bool ok = true) {
  // The handler receives the modal dialog that the rename command runs. It checks the dialog's
  // title and label, types the name, and presses OK or Cancel. It returns the result the dialog
  // ended with, so the command sees the same answer a user would give.
  return [newName, ok](ModalDialog& m) {
    TInputFrm* input = DialogOf<TInputFrm>(m);
    EXPECT_NE(input, nullptr);
    // If the dialog is of another class, the failed expectation is recorded and Cancel is
    // returned. The command then goes on without dereferencing null.
    if (!input) return kModalCancel;
    EXPECT_EQ(input->windowTitle().toStdString(), "更名信息库");
    EXPECT_EQ(input->lbl->text().toStdString(), "请输入新信息库名称：");
    input->edtName->setText(QString::fromStdString(newName));
    (ok ? input->btnOK : input->btnCancel)->click();
    return ModalResult(*input);
  };
}

// Each test starts in a fresh application folder. The ledger is built lazily, so a test can first
// put library files and catalogue entries in place and have the ledger read them when it opens.
class LedgerTest : public AppFolderTest {
 protected:
  TGcTzFrm& Ledger() {
    // The first call builds the ledger from the catalogue as it stands at that moment. A test that
    // adds entries afterwards calls RefreshList, as the empty-catalogue test does.
    if (!ledger_) ledger_ = std::make_unique<TGcTzFrm>();
    return *ledger_;
  }
  void Select(int row) { Ledger().sgFileList->SelectRow(row); }
  // Rows are 1-based, as in Select and the grid's Row(), while the table's items are 0-based.
  // Cell(2, 1) therefore reads item(1, 1), the second library's name. A missing item reads as an
  // empty string.
  std::string Cell(int row, int column) {
    QTableWidgetItem* cell = Ledger().sgFileList->item(row - 1, column);
    return cell ? cell->text().toStdString() : std::string();
  }
  // The names column (column 1) of every row, top to bottom. The tests compare it with the order
  // they expect.
  std::vector<std::string> GridNames() {
    std::vector<std::string> names;
    for (int r = 1; r <= Ledger().sgFileList->rowCount(); ++r) names.push_back(Cell(r, 1));
    return names;
  }
  // The ledger's modal result. It is kModalOk only after a library was opened, and the ledger
  // stays up while the result is anything else.
  int Result() { return ModalResult(Ledger()); }
  // Three libraries A, B, C on disk and listed in that order.
  void ThreeLibraries() {
    // Each library gets its files on disk first and then its catalogue entry. The grid therefore
    // lists A, B, C, and row n is the nth of them.
    for (const char* name : {"A", "B", "C"}) {
      MakeLibraryFiles(name);
      AddEntry(name);
    }
  }

  // Null until Ledger() is first called.
  std::unique_ptr<TGcTzFrm> ledger_;
};

TEST_F(LedgerTest, LayoutHasTheCommandBarAndTheGrid) {
  ThreeLibraries();
  TGcTzFrm& ledger = Ledger();
  EXPECT_EQ(ledger.windowTitle().toStdString(), "信息库台帐");
  // These are the command bar's buttons in the order they appear. Import (Items4) comes before
  // export (Items3), so the object names' numbers do not follow that order.
  const std::vector<std::pair<std::string, std::string>> items = {{"fcOutlookBar1OutlookList1Items0", "打开信息库"},
                                                                  {"fcOutlookBar1OutlookList1Items1", "新建信息库"},
                                                                  {"fcOutlookBar1OutlookList1Items2", "删除信息库"},
                                                                  {"fcOutlookBar1OutlookList1Items4", "导入信息库"},
                                                                  {"fcOutlookBar1OutlookList1Items3", "导出信息库"},
                                                                  {"fcOutlookBar1OutlookList1Items5", "更名信息库"},
                                                                  {"LibraryBinItem", "信息库回收站"},
                                                                  {"fcOutlookBar1OutlookList1Items6", "退出管理"},
                                                                  {"fcOutlookBar1OutlookList1Items7", "退出系统"}};
  const QList<QToolButton*> buttons =
      ledger.fcOutlookBar1OutlookList1->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(buttons.size(), 9);
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(buttons[int(i)]->objectName().toStdString(), items[i].first);
    EXPECT_EQ(buttons[int(i)]->text().toStdString(), items[i].second);
    // The accessible name repeats the caption, so a screen reader announces the same word the
    // button shows.
    EXPECT_EQ(buttons[int(i)]->accessibleName().toStdString(), items[i].second);
    EXPECT_FALSE(buttons[int(i)]->icon().isNull());
  }
  for (QToolButton* move : {ledger.sbUp, ledger.sbDown}) {
    EXPECT_FALSE(move->icon().isNull());
    // The move buttons show only icons. Their tooltip and accessible name carry the same words.
    EXPECT_EQ(move->toolTip(), move->accessibleName());
  }
  EXPECT_EQ(ledger.sbUp->toolTip().toStdString(), "信息库上移");
  EXPECT_EQ(ledger.sbDown->toolTip().toStdString(), "信息库下移");

  CatalogueGrid& grid = *ledger.sgFileList;
  EXPECT_EQ(grid.columnCount(), 3);
  // Column 0 holds the row number, column 1 the name and column 2 the creation time.
  EXPECT_EQ(grid.columnWidth(0), 30);
  EXPECT_EQ(grid.columnWidth(1), 257);
  EXPECT_EQ(grid.rowHeight(0), 22);
  EXPECT_EQ(grid.horizontalHeaderItem(1)->text().toStdString(), "信息库名称");
  EXPECT_EQ(grid.horizontalHeaderItem(2)->text().toStdString(), "建立时间");
  EXPECT_EQ(grid.horizontalHeaderItem(1)->textAlignment(), int(Qt::AlignCenter));
  EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(GridNames(), (std::vector<std::string>{"A", "B", "C"}));
  // Column 0 numbers the rows from 1, matching the row index that Select and Row() use.
  EXPECT_EQ(Cell(1, 0), "1");
  EXPECT_EQ(Cell(3, 0), "3");
  // With libraries listed, the first row is selected when the ledger opens.
  EXPECT_EQ(grid.Row(), 1);
}

TEST_F(LedgerTest, EmptyCatalogueShowsAHintInPlaceOfRowsAndItsCommandsDoNothing) {
  TGcTzFrm& ledger = Ledger();
  EXPECT_EQ(ledger.sgFileList->rowCount(), 0);
  EXPECT_EQ(ledger.sgFileList->accessibleDescription().toStdString(), kEmptyCatalogueHint);
  // Row() is 0 when there is no row to select.
  EXPECT_EQ(ledger.sgFileList->Row(), 0);
  {
    // No expectations are scripted here, so any question asked by delete, rename, export or a move
    // would fail the test.
    ScriptedPrompts prompts;  // nothing may be asked
    ledger.fcOutlookBar1OutlookList1Items2Click();
    ledger.fcOutlookBar1OutlookList1Items5Click();
    ledger.fcOutlookBar1OutlookList1Items3Click();
    ledger.sbUpClick();
    ledger.sbDownClick();
  }
  // Open says how to make the first library instead of naming a missing file.
  ScriptedPrompts prompts;
  // This is the only case in which open answers with the hint instead of the missing-file message.
  prompts.ExpectMessage(kEmptyCatalogueHint);
  ledger.fcOutlookBar1OutlookList1Items0Click();
  EXPECT_EQ(prompts.last().title, "Morv 提示");
  EXPECT_EQ(prompts.last().icon, MsgIcon::Information);
  EXPECT_EQ(App().GcList->Count(), 0);
  EXPECT_EQ(ledger.sgFileList->rowCount(), 0);
  // Nothing opened, so the ledger does not close with OK.
  EXPECT_NE(Result(), kModalOk);
  // The hint lasts only while the catalogue is empty.
  MakeLibraryFiles("A");
  AddEntry("A");
  // The ledger was built while the catalogue was empty, so it has to be refreshed to see the new
  // entry.
  ledger.RefreshList();
  EXPECT_EQ(ledger.sgFileList->rowCount(), 1);
  EXPECT_TRUE(ledger.sgFileList->accessibleDescription().isEmpty());
}

TEST_F(LedgerTest, TheOpenLibraryIsMarkedInTheList) {
  ThreeLibraries();
  FakeWorkspace workspace;
  App().TxtFrm = &workspace;
  // The second argument is 0, so the library in memory holds no records. Only its name matters
  // here.
  App().CurLib = InMemoryLibrary("B", 0);
  Ledger().RefreshList();
  for (int row = 1; row <= 3; ++row) {
    const QTableWidgetItem* name = Ledger().sgFileList->item(row - 1, 1);
    const bool open = row == 2;
    SCOPED_TRACE(name->text().toStdString());
    // Only the open library's row is marked. The mark is a bold name, an icon, and the open mark
    // as its accessible description.
    EXPECT_EQ(name->font().bold(), open);
    EXPECT_EQ(name->icon().isNull(), !open);
    EXPECT_EQ(name->data(Qt::AccessibleDescriptionRole).toString().toStdString(), open ? kOpenMark : "");
  }
  EXPECT_EQ(GridNames(), (std::vector<std::string>{"A", "B", "C"})) << "the mark is not part of the name";
}

// The ledger shown and active, the focus on widget, so that its keys reach it as typed.
void Focus(TGcTzFrm& ledger, QWidget* widget) {
  // Key events reach a widget only in a shown, active window. processEvents lets the focus change
  // take effect before a key is sent.
  ledger.show();
  QApplication::setActiveWindow(&ledger);
  widget->setFocus();
  QApplication::processEvents();
}

TEST_F(LedgerTest, EnterPressesTheFocusedButton) {
  ThreeLibraries();
  TGcTzFrm& ledger = Ledger();
  // Row 3 is C, so pressing Return on the up button moves C above B.
  Select(3);
  Focus(ledger, ledger.sbUp);
  ScriptedPrompts prompts;
  QTest::keyClick(ledger.sbUp, Qt::Key_Return);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C", "B"}));
  // Enter on the New button runs the new-library dialog, which is cancelled here. Done() confirms
  // that the dialog was actually run.
  prompts.ExpectExec("TNewGcFrm", [](ModalDialog&) { return kModalCancel; });
  QWidget* newItem = ledger.findChild<QToolButton*>("fcOutlookBar1OutlookList1Items1");
  Focus(ledger, newItem);
  QTest::keyClick(newItem, Qt::Key_Enter);
  EXPECT_TRUE(prompts.Done());
}

TEST_F(LedgerTest, F2RenamesAndDeleteDeletesTheSelectedLibraryThroughTheSameQuestions) {
  ThreeLibraries();
  TGcTzFrm& ledger = Ledger();
  Select(2);
  Focus(ledger, ledger.sgFileList);
  {
    ScriptedPrompts prompts;
    prompts.ExpectExec("TInputFrm", Rename("B2"));
    // F2 on the grid runs the same rename as the command bar, with the same input dialog.
    QTest::keyClick(ledger.sgFileList, Qt::Key_F2);
    EXPECT_TRUE(prompts.Done());
  }
  EXPECT_EQ(GridNames(), (std::vector<std::string>{"A", "B2", "C"}));
  ScriptedPrompts prompts;
  // Only the part of the question that names the library is given. The full wording is checked in
  // the delete test below.
  prompts.ExpectMessage("将删除：信息库「B2」", MsgAnswer::Yes);
  QTest::keyClick(ledger.sgFileList, Qt::Key_Delete);
  EXPECT_TRUE(prompts.Done());
  EXPECT_EQ(GridNames(), (std::vector<std::string>{"A", "C"}));
  // After "Yes" the renamed library's file is gone from the data folder.
  EXPECT_FALSE(fs::exists(LibraryFile("B2")));
}

TEST_F(LedgerTest, OpenReadsTheLibraryAndAttachesItsCounter) {
  ThreeLibraries();
  Select(2);
  ScriptedPrompts prompts;
  Ledger().fcOutlookBar1OutlookList1Items0Click();
  EXPECT_EQ(Result(), kModalOk);
  EXPECT_EQ(App().ActivateMode, Activation::Nothing);
  ASSERT_NE(App().CurLib, nullptr);
  EXPECT_EQ(App().CurLib->Name(), "B");
  EXPECT_EQ(App().CurLib->File(), LibraryFile("B"));
  EXPECT_EQ(App().CurLib->Folder(), LibraryFolder("B"));
  // Opening also attaches the library's counter record, read from the file.
  EXPECT_NE(App().CurLib->Records().GetAttOb(), nullptr);
}

TEST_F(LedgerTest, DoubleClickOpensTheRow) {
  ThreeLibraries();
  ScriptedPrompts prompts;
  // Cell (2, 2) is the third row, so the double click opens C.
  Ledger().sgFileList->setCurrentCell(2, 2);
  emit Ledger().sgFileList->cellDoubleClicked(2, 2);
  EXPECT_EQ(Result(), kModalOk);
  ASSERT_NE(App().CurLib, nullptr);
  EXPECT_EQ(App().CurLib->Name(), "C");
}

TEST_F(LedgerTest, EnterOnARowOpensIt) {
  ThreeLibraries();
  ScriptedPrompts prompts;
  // Cell (1, 1) is the second row, so Return opens B.
  Ledger().sgFileList->setCurrentCell(1, 1);
  QTest::keyClick(Ledger().sgFileList, Qt::Key_Return);
  EXPECT_EQ(Result(), kModalOk);
  ASSERT_NE(App().CurLib, nullptr);
  EXPECT_EQ(App().CurLib->Name(), "B");
}

TEST_F(LedgerTest, TabWalksTheGridTheMoveButtonsAndEveryCommandInOrder) {
  TGcTzFrm& ledger = Ledger();
  std::vector<std::string> order;
  QWidget* w = ledger.sgFileList;
  do {
    // The walk follows the focus chain once around, starting from the grid. It keeps only enabled
    // widgets that take Tab focus, which gives the order in which Tab visits them.
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) order.push_back(w->objectName().toStdString());
    w = w->nextInFocusChain();
  } while (w != ledger.sgFileList);
  EXPECT_EQ(order,
            (std::vector<std::string>{
                "sgFileList", "sbUp", "sbDown", "fcOutlookBar1OutlookList1Items0", "fcOutlookBar1OutlookList1Items1",
                "fcOutlookBar1OutlookList1Items2", "fcOutlookBar1OutlookList1Items4", "fcOutlookBar1OutlookList1Items3",
                "fcOutlookBar1OutlookList1Items5", "LibraryBinItem", "fcOutlookBar1OutlookList1Items6",
                "fcOutlookBar1OutlookList1Items7", "SearchAll", "SearchResults"}));
  // Tab leaves the grid instead of stepping between its cells.
  EXPECT_FALSE(ledger.sgFileList->tabKeyNavigation());
}

TEST_F(LedgerTest, OpenDropsAnEntryWhoseFileIsGone) {
  ThreeLibraries();
  // B stays listed, but its file is gone.
  fs::remove(LibraryFile("B"));
  Select(2);
  ScriptedPrompts prompts;
  prompts.ExpectMessage(kMissing);
  Ledger().fcOutlookBar1OutlookList1Items0Click();
  // The entry is dropped from both the catalogue and the grid. Nothing opens, and the ledger stays
  // up.
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(GridNames(), (std::vector<std::string>{"A", "C"}));
  EXPECT_NE(Result(), kModalOk);
  EXPECT_EQ(App().CurLib, nullptr);
}

// The open library whose file went away keeps its entry (the workspace still holds
// it and the next save writes the file again); any other library loses its entry.
TEST_F(LedgerTest, TheOpenLibraryKeepsItsEntryWhenItsFileIsGone) {
  // A main window is built so that its own save command can be used as one of the two saves below.
  TMainFrm frame(AppDir());
  ThreeLibraries();
  FakeWorkspace workspace;
  App().TxtFrm = &workspace;
  // No record count is given, so the library holds one record. The save below reads back exactly
  // one.
  App().CurLib = InMemoryLibrary("B");
  // The open library's file is moved out of the data folder, not deleted, so nothing else refers
  // to it there.
  fs::rename(LibraryFile("B"), Outside() + "B.xxk");
  {
    Select(2);
    ScriptedPrompts prompts;
    prompts.ExpectMessage(kMissing);
    Ledger().fcOutlookBar1OutlookList1Items0Click();
  }
  // B keeps its entry because it is the library held open, even though the missing-file message
  // was shown.
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(GridNames(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_NE(Result(), kModalOk);
  EXPECT_EQ(App().TxtFrm, &workspace);
  // The workspace is neither destroyed nor replaced by the failed open.
  EXPECT_EQ(workspace.destroyCalls, 0);
  ASSERT_NE(App().CurLib, nullptr);
  EXPECT_EQ(App().CurLib->Name(), "B");

  // Two ways of saving the open library are tried. Each must write the file again at the library's
  // own path without asking anything.
  const std::pair<const char*, std::function<void()>> saves[] = {
      {"SaveLibraryFile", [] { EXPECT_TRUE(SaveLibraryFile(*App().CurLib)); }},
      {"the main window's save", [&frame] { frame.tbSaveClick(); }},
  };
  for (const auto& [what, save] : saves) {
    SCOPED_TRACE(what);
    // The file is removed before each save, so each save must create it anew.
    fs::remove(LibraryFile("B"));
    ScriptedPrompts prompts;  // the save asks nothing
    save();
    TCodeList saved;
    ASSERT_TRUE(LoadFile(saved, LibraryFile("B"), false));
    EXPECT_EQ(saved.Count(), 1);
    // The save writes no stray ".xxk" file directly in the data folder.
    EXPECT_FALSE(fs::exists(DataDir() + ".xxk"));
  }

  // C is not the open library, so it loses its entry when its file is gone. The open B is not
  // affected.
  fs::remove(LibraryFile("C"));
  Select(3);
  ScriptedPrompts prompts;
  prompts.ExpectMessage(kMissing);
  Ledger().fcOutlookBar1OutlookList1Items0Click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(App().CurLib->Name(), "B");
  // The pointer to this test's local workspace is cleared before the workspace goes out of scope.
  App().TxtFrm = nullptr;
}

TEST_F(LedgerTest, OpenDropsAnEntryWhoseNameCannotBeAFile) {
  AddEntry("..");
  AddEntry("a/b");
  for (int i = 0; i < 2; ++i) {
    ScriptedPrompts prompts;
    prompts.ExpectMessage(kMissing);
    Ledger().fcOutlookBar1OutlookList1Items0Click();
  }
  EXPECT_TRUE(Names().empty());
  EXPECT_TRUE(fs::is_directory(DataDir()));
}

TEST_F(LedgerTest, OpeningTheOpenLibrarySavesItAndReplacesTheWorkspace) {
  ThreeLibraries();
  FakeWorkspace workspace;
  App().TxtFrm = &workspace;
  App().CurLib = InMemoryLibrary("A");
  // The change exists only in memory until the save that open performs.
  App().CurLib->Records().GetObject(0)->Mc = "改动";
  App().SaveOnClose = true;

  Select(1);
  ScriptedPrompts prompts;
  Ledger().fcOutlookBar1OutlookList1Items0Click();
  EXPECT_EQ(Result(), kModalOk);
  // Opening the library that is already open first saves it. It then destroys the workspace
  // without its close, since closeCalls stays 0, and reads the file back.
  EXPECT_EQ(workspace.destroyCalls, 1);
  EXPECT_EQ(workspace.closeCalls, 0);
  EXPECT_EQ(App().TxtFrm, nullptr);
  ASSERT_NE(App().CurLib, nullptr);
  // The one record comes from the file written by that save, with the changed name in it.
  ASSERT_EQ(App().CurLib->Records().Count(), 1);  // read back from the file just written
  EXPECT_EQ(App().CurLib->Records().GetObject(0)->Mc, "改动");
}

TEST_F(LedgerTest, OpenWithoutSaveFlagDropsTheChanges) {
  ThreeLibraries();
  App().CurLib = InMemoryLibrary("A");
  // With SaveOnClose off, the in-memory record is dropped. A is read back from its file, which has
  // no records.
  App().SaveOnClose = false;
  Select(1);
  ScriptedPrompts prompts;
  Ledger().fcOutlookBar1OutlookList1Items0Click();
  ASSERT_NE(App().CurLib, nullptr);
  EXPECT_EQ(App().CurLib->Records().Count(), 0);
}

TEST_F(LedgerTest, AFailedSaveOfTheOpenLibraryKeepsItOpen) {
  ThreeLibraries();
  App().CurLib = InMemoryLibrary("A", 0);
  const Library* open = App().CurLib.get();
  App().SaveOnClose = true;
  fs::remove(LibraryFile("A"));
  // A folder stands where the library file should go, so saving the open library fails.
  fs::create_directory(LibraryFile("A"));  // a folder where the file should go: the save fails
  Select(2);
  ScriptedPrompts prompts;
  // The error message names the path that could not be written.
  prompts.ExpectMessage(LibraryFile("A"));
  Ledger().fcOutlookBar1OutlookList1Items0Click();
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  // The save failed, so the same library object stays open and B is not opened.
  EXPECT_EQ(App().CurLib.get(), open);
  EXPECT_EQ(App().CurLib->Name(), "A");
  EXPECT_NE(Result(), kModalOk);
}

TEST_F(LedgerTest, ADamagedLibraryIsToldAndNothingIsOpen) {
  AddEntry("坏");
  TCodeList library;
  library.AttOb = std::make_unique<TAttOb>();
  // The file holds a record class the reader does not know. Reading it fails as a damaged file.
  WriteWithUnknownClass(LibraryFile("坏"), library);
  App().CurLib = InMemoryLibrary("坏", 0);
  ScriptedPrompts prompts;
  prompts.ExpectMessage("文件已经被损坏！");
  Ledger().fcOutlookBar1OutlookList1Items0Click();
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  // The library that was held in memory is released as well, so nothing is open after the failure.
  EXPECT_EQ(App().CurLib, nullptr);
  EXPECT_NE(Result(), kModalOk);
}

TEST_F(LedgerTest, NewListsTheLibraryFirstWithoutOpeningIt) {
  ThreeLibraries();
  ScriptedPrompts prompts;
  // The handler types a name and presses OK in the new-library dialog.
  prompts.ExpectExec("TNewGcFrm", [](ModalDialog& m) {
    TNewGcFrm* dialog = DialogOf<TNewGcFrm>(m);
    dialog->GcMcLedt->setText("新库");
    dialog->bbtnOk->click();
    return ModalResult(*dialog);
  });
  Ledger().fcOutlookBar1OutlookList1Items1Click();
  // A new library goes to the top of the list.
  EXPECT_EQ(GridNames(), (std::vector<std::string>{"新库", "A", "B", "C"}));
  EXPECT_EQ(App().CurLib, nullptr);
  // The new library is not opened, so the ledger stays up.
  EXPECT_NE(Result(), kModalOk);
}

TEST_F(LedgerTest, DeleteMovesTheLibraryToTheLibraryBinAfterYesAndItComesBack) {
  for (const char* name : {"A", "B", "C"}) MakeLibraryFiles(name);
  AddEntry("A");
  // B is given a fixed creation date, which must survive the trip through the bin (checked below).
  AddEntry("B", 45000.25);
  AddEntry("C");
  Select(2);
  {
    ScriptedPrompts prompts;
    prompts.ExpectMessage(
        "此操作将把信息库移到信息库回收站，可在台帐的“信息库回收站”中还原，请确认是否删除?\n将删除：信息库「B」",
        MsgAnswer::No);
    Ledger().fcOutlookBar1OutlookList1Items2Click();
    // The question offers Yes and No, defaults to No, and is shown as a warning.
    EXPECT_EQ(prompts.last().buttons, MsgButtons::YesNo);
    EXPECT_EQ(prompts.last().defaultAnswer, MsgAnswer::No);
    EXPECT_EQ(prompts.last().icon, MsgIcon::Warning);
  }
  // After "No", the entry and the file are both untouched.
  EXPECT_EQ(Names().size(), 3u);
  EXPECT_TRUE(FileExists(LibraryFile("B")));

  ScriptedPrompts prompts;
  prompts.ExpectMessage("移到信息库回收站", MsgAnswer::Yes);
  Ledger().fcOutlookBar1OutlookList1Items2Click();
  EXPECT_EQ(GridNames(), (std::vector<std::string>{"A", "C"}));
  EXPECT_FALSE(fs::exists(LibraryFile("B")));
  // The library file and its document folder both leave the data folder. The other libraries'
  // files remain.
  EXPECT_FALSE(fs::exists(LibraryFolder("B")));
  EXPECT_TRUE(FileExists(LibraryFile("A")));
  EXPECT_TRUE(FileExists(LibraryFolder("C") + "doc_1.doc"));

  // The handler restores the one item in the bin. The list is then empty and Empty is disabled.
  prompts.ExpectExec("TRecycleBinFrm", [](ModalDialog& m) {
    auto* bin = DialogOf<TRecycleBinFrm>(m);
    EXPECT_EQ(bin->windowTitle().toStdString(), "信息库回收站");
    EXPECT_EQ(bin->BinList->topLevelItemCount(), 1);
    EXPECT_EQ(bin->BinList->topLevelItem(0)->text(0).toStdString(), "B");
    EXPECT_EQ(bin->BinList->topLevelItem(0)->text(3).toStdString(), "1");
    bin->btnRestore->click();
    EXPECT_EQ(bin->BinList->topLevelItemCount(), 0);
    EXPECT_FALSE(bin->btnEmpty->isEnabled());
    bin->btnClose->click();
    return ModalResult(*bin);
  });
  Ledger().LibraryBinClick();
  // The restored library comes back at the top of the list and is selected.
  EXPECT_EQ(GridNames(), (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_EQ(Ledger().sgFileList->SelectedName(), "B") << "the restored library is selected";
  // The creation date set when B was listed is kept through the delete and the restore.
  EXPECT_DOUBLE_EQ(App().GcList->Entry(0)->CreDate, 45000.25);
  EXPECT_EQ(ReadFile(LibraryFolder("B") + "doc_1.doc"), "doc");
}

TEST_F(LedgerTest, TheLibraryBinIsEmptiedAfterAQuestionThatCountsWhatGoes) {
  ThreeLibraries();
  // Row 1 is deleted twice: first A goes, then B moves up to row 1 and goes too. Only C remains.
  for (int row : {1, 1}) {
    Select(row);
    ScriptedPrompts prompts;
    prompts.ExpectMessage("移到信息库回收站", MsgAnswer::Yes);
    Ledger().fcOutlookBar1OutlookList1Items2Click();
  }
  ScriptedPrompts prompts;
  // The emptying question is asked from inside the bin window, so its expectations are scripted
  // within the exec handler.
  prompts.ExpectExec("TRecycleBinFrm", [&prompts](ModalDialog& m) {
    auto* bin = DialogOf<TRecycleBinFrm>(m);
    // The question counts both deleted libraries and their documents, one each. Answering "No"
    // leaves both items in the bin.
    prompts.ExpectMessage("确定要清空回收站吗？\n将彻底删除 2 项，共 2 个文档，不可恢复。", MsgAnswer::No);
    bin->btnEmpty->click();
    EXPECT_EQ(bin->BinList->topLevelItemCount(), 2);
    prompts.ExpectMessage("清空回收站", MsgAnswer::Yes);
    bin->btnEmpty->click();
    EXPECT_EQ(bin->BinList->topLevelItemCount(), 0);
    return kModalCancel;
  });
  Ledger().LibraryBinClick();
  EXPECT_EQ(GridNames(), (std::vector<std::string>{"C"}));
  // After emptying, the bin folder holds nothing.
  EXPECT_TRUE(FolderEntries(AppDir() + "信息库回收站/").empty());
}

TEST_F(LedgerTest, ALinkStandingForTheDocumentFolderGoesToTheBinAsALink) {
  ThreeLibraries();
  // A's document folder is moved outside and replaced by a symbolic link to it.
  fs::rename(DataDir() + "A", Outside() + "A-docs");
  fs::create_directory_symlink(Outside() + "A-docs", DataDir() + "A");
  Select(1);
  ScriptedPrompts prompts;
  prompts.ExpectMessage("移到信息库回收站", MsgAnswer::Yes);
  Ledger().fcOutlookBar1OutlookList1Items2Click();
  // Only the link is removed. symlink_status shows nothing left at that path, and the documents
  // behind it are untouched.
  EXPECT_FALSE(fs::exists(fs::symlink_status(DataDir() + "A")));
  EXPECT_EQ(ReadFile(Outside() + "A-docs/doc_1.doc"), "doc");
}

TEST_F(LedgerTest, DeleteRefusesTheOpenLibrary) {
  ThreeLibraries();
  FakeWorkspace workspace;
  App().TxtFrm = &workspace;
  // A is row 1, the row selected at open, and it is the library held open, so delete refuses it.
  App().CurLib = InMemoryLibrary("A", 0);
  ScriptedPrompts prompts;
  prompts.ExpectMessage("要删除的信息库正在运行!不能删除！要删除的话，请先关闭该信息库！");
  Ledger().fcOutlookBar1OutlookList1Items2Click();
  EXPECT_EQ(prompts.last().title, "Talvik提示");
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  EXPECT_EQ(Names().size(), 3u);
}

TEST_F(LedgerTest, DeleteOfANameThatCannotBeAFileTouchesNothingOnDisk) {
  MakeLibraryFiles("A");
  // "." cannot be a library file name. Deleting it drops only the entry, and nothing on disk is
  // removed, not even A's files in the data folder.
  AddEntry(".");
  ScriptedPrompts prompts;
  prompts.ExpectMessage("移到信息库回收站", MsgAnswer::Yes);
  Ledger().fcOutlookBar1OutlookList1Items2Click();
  EXPECT_TRUE(Names().empty());
  EXPECT_TRUE(FileExists(LibraryFile("A")));
  EXPECT_TRUE(FileExists(LibraryFolder("A") + "doc_1.doc"));
}

// A step on disk that fails is told, and the library keeps its entry, its name and
// its files. Each case puts in the way something no permission lifts, so the step
// fails for every user, the superuser included.
TEST_F(LedgerTest, AFailedStepOnDiskIsToldAndTheLibraryStaysWhole) {
  ThreeLibraries();
  // Each case has an obstacle to put in place, the questions to answer before the failure, and the
  // command to run. It also gives the message, icon and path expected in the failure report.
  struct Case {
    const char* what;
    int row;
    std::function<void()> block;
    std::function<void(ScriptedPrompts&)> answer;  // the questions before the failure
    void (TGcTzFrm::*command)();
    std::string told;
    MsgIcon icon;
    std::string path;  // named in the message too, when not empty
  };
  const Case cases[] = {
      {"delete: a file where the library bin goes", 1, [this] { WriteFile(AppDir() + "信息库回收站", "in the way"); },
       [](ScriptedPrompts& p) { p.ExpectMessage("移到信息库回收站", MsgAnswer::Yes); },
       &TGcTzFrm::fcOutlookBar1OutlookList1Items2Click, "信息库无法移到回收站", MsgIcon::Error,
       AppDir() + "信息库回收站/"},
      {"rename: a file where the document folder goes", 2, [] { WriteFile(DataDir() + "乙", "in the way"); },
       [](ScriptedPrompts& p) { p.ExpectExec("TInputFrm", Rename("乙")); },
       &TGcTzFrm::fcOutlookBar1OutlookList1Items5Click, "重命名文件夹时出现异常，可能是文件夹里面的文件被打开了！",
       MsgIcon::None, ""},
      {"rename: a folder where the library file goes", 3, [] { fs::create_directories(LibraryFile("丙")); },
       [](ScriptedPrompts& p) { p.ExpectExec("TInputFrm", Rename("丙")); },
       &TGcTzFrm::fcOutlookBar1OutlookList1Items5Click, "重命名信息库文件时出现异常！", MsgIcon::Error,
       LibraryFile("C")},
      {"import: a folder where the library file goes", 1,
       [this] {
         // The import source is a copy of A's file. A folder in the data folder blocks the copy
         // under that name.
         WriteFile(Outside() + "丁.xxk", ReadFile(LibraryFile("A")));
         fs::create_directories(LibraryFile("丁"));
       },
       [this](ScriptedPrompts& p) { p.ExpectOpenFile(Outside() + "丁.xxk"); },
       &TGcTzFrm::fcOutlookBar1OutlookList1Items4Click, "导入信息库文件时出现异常！", MsgIcon::Error,
       LibraryFile("丁")},
  };
  // The cases run in order on the same ledger, so each obstacle remains in place for the cases
  // after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.block();
    Select(c.row);
    ScriptedPrompts prompts;
    c.answer(prompts);
    prompts.ExpectMessage(c.told);
    (Ledger().*c.command)();
    EXPECT_EQ(prompts.last().icon, c.icon);
    // When the path is empty, find returns 0 and this check passes, so cases without a path in the
    // message are still covered.
    EXPECT_NE(prompts.last().text.find(c.path), std::string::npos);
    EXPECT_EQ(GridNames(), (std::vector<std::string>{"A", "B", "C"}));
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  for (const char* name : {"A", "B", "C"}) {
    EXPECT_TRUE(FileExists(LibraryFile(name))) << name;
    EXPECT_EQ(ReadFile(LibraryFolder(name) + "doc_1.doc"), "doc") << name;
  }
  // The rename to the third name failed at the library file, so its document folder must not be
  // left under the new name.
  EXPECT_FALSE(fs::exists(LibraryFolder("丙"))) << "the renamed folder is put back";
  // The file that blocked the rename still holds what was written to it.
  EXPECT_EQ(ReadFile(DataDir() + "乙"), "in the way");
}

TEST_F(LedgerTest, RenameMovesFolderAndFileAndKeepsTheOrder) {
  ThreeLibraries();
  Select(2);
  ScriptedPrompts prompts;
  prompts.ExpectExec("TInputFrm", Rename("乙"));
  Ledger().fcOutlookBar1OutlookList1Items5Click();
  EXPECT_EQ(GridNames(), (std::vector<std::string>{"A", "乙", "C"}));
  EXPECT_TRUE(FileExists(LibraryFile("乙")));
  EXPECT_TRUE(FileExists(LibraryFolder("乙") + "doc_1.doc"));
  EXPECT_FALSE(fs::exists(LibraryFile("B")));
  EXPECT_FALSE(fs::exists(LibraryFolder("B")));
}

// Renaming a library that has no document folder moves only its file.
TEST_F(LedgerTest, RenameWithoutDocumentFolderRenamesTheFile) {
  MakeLibraryFiles("A", false);
  AddEntry("A");
  ScriptedPrompts prompts;
  prompts.ExpectExec("TInputFrm", Rename("B"));
  Ledger().fcOutlookBar1OutlookList1Items5Click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"B"}));
  EXPECT_TRUE(FileExists(LibraryFile("B")));
}

TEST_F(LedgerTest, RenameChangesNothingForTheSameNameOrCancel) {
  ThreeLibraries();
  // Pressing OK on the library's own name, and pressing Cancel on another name, both change
  // nothing.
  for (bool ok : {true, false}) {
    ScriptedPrompts prompts;
    prompts.ExpectExec("TInputFrm", Rename(ok ? "A" : "X", ok));
    Ledger().fcOutlookBar1OutlookList1Items5Click();
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(FileExists(LibraryFile("A")));
}

TEST_F(LedgerTest, RenameRefusesAnExistingFileAndBadNames) {
  ThreeLibraries();
  // A name of the same 252-byte length that export refuses.
  const std::string tooLong(252, 'n');
  const std::vector<std::pair<std::string, std::string>> cases = {{"B", "已经存在同名的文件，请重新命名！"},
                                                                  {"a/b", kIllegal},
                                                                  {"x:y", kIllegal},
                                                                  {".", kIllegal},
                                                                  {"..", kIllegal},
                                                                  {tooLong, kTooLong}};
  // Each bad name is refused with its message after the input dialog. The catalogue, the files and
  // the data folder are left as they were.
  for (const auto& [newName, message] : cases) {
    ScriptedPrompts prompts;
    prompts.ExpectExec("TInputFrm", Rename(newName));
    prompts.ExpectMessage(message);
    Ledger().fcOutlookBar1OutlookList1Items5Click();
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(FileExists(LibraryFolder("A") + "doc_1.doc"));
  EXPECT_TRUE(fs::is_directory(DataDir()));
}

// A is open and selected by default, so the rename is refused. C is not open and can still be
// renamed.
TEST_F(LedgerTest, RenameRefusesTheOpenLibraryButNotAnother) {
  ThreeLibraries();
  FakeWorkspace workspace;
  App().TxtFrm = &workspace;
  const TGcOb* entry = App().GcList->Entry(0);
  App().CurLib = InMemoryLibrary("A", 0);
  {
    ScriptedPrompts prompts;
    prompts.ExpectMessage("要更名的信息库正在运行!不能更名！要更名的话，请先关闭该信息库！");
    Ledger().fcOutlookBar1OutlookList1Items5Click();
    EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  }
  Select(3);
  ScriptedPrompts prompts;
  prompts.ExpectExec("TInputFrm", Rename("丙"));
  Ledger().fcOutlookBar1OutlookList1Items5Click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "丙"}));
  EXPECT_EQ(App().CurLib->Name(), "A");
  // The open library's entry keeps its name even though another library was renamed.
  EXPECT_EQ(entry->Mc, "A");
}

TEST_F(LedgerTest, ExportWritesTheFileAndTheFolderBesideIt) {
  ThreeLibraries();
  // A typed name without an extension gets ".xxk" appended. An existing extension is kept as
  // typed, in either case.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"导出甲", "导出甲.xxk"}, {"乙.XXK", "乙.XXK"}, {"丙.xxk", "丙.xxk"}};
  for (const auto& [typed, file] : cases) {
    ScriptedPrompts prompts;
    prompts.ExpectSaveFile(Outside() + typed);
    Ledger().fcOutlookBar1OutlookList1Items3Click();
    const FileDialogRequest& asked = prompts.last().file;
    EXPECT_EQ(asked.title, "导出信息库文件");
    EXPECT_EQ(asked.filter, "信息库文件(*.xxk)|*.xxk");
    // The save dialog proposes the selected library's file name inside the application's backup
    // folder.
    EXPECT_EQ(asked.fileName, "A.xxk");
    EXPECT_EQ(asked.directory, AppDir() + "信息库备份/");
    EXPECT_EQ(ReadFile(Outside() + file), ReadFile(LibraryFile("A"))) << file;
    // The document folder is written beside the file and named after it without its four-byte
    // extension. For example, "导出甲.xxk" gives "导出甲".
    const std::string base = file.substr(0, file.size() - 4);
    EXPECT_EQ(ReadFile(Outside() + base + "/doc_1.doc"), "doc") << file;
  }
}

TEST_F(LedgerTest, ExportAsksBeforeReplacingAndCopiesTheDocumentsAnyway) {
  ThreeLibraries();
  WriteFile(Outside() + "A.xxk", "old");
  // An unrelated document already sits in the target document folder.
  WriteFile(Outside() + "A/other.doc", "other");
  {
    ScriptedPrompts prompts;
    prompts.ExpectSaveFile(Outside() + "A.xxk");
    // Answering "No" keeps the old library file, but the document folder is still copied (checked
    // below).
    prompts.ExpectMessage("要导出的目录下存在同名文件，是否覆盖此文件？", MsgAnswer::No);
    Ledger().fcOutlookBar1OutlookList1Items3Click();
    EXPECT_EQ(prompts.last().icon, MsgIcon::Warning);
    EXPECT_EQ(prompts.last().defaultAnswer, MsgAnswer::Yes);
  }
  EXPECT_EQ(ReadFile(Outside() + "A.xxk"), "old");
  EXPECT_EQ(ReadFile(Outside() + "A/doc_1.doc"), "doc");
  // The copy adds to the existing folder and does not replace it, so the unrelated document stays.
  EXPECT_EQ(ReadFile(Outside() + "A/other.doc"), "other");

  ScriptedPrompts prompts;
  prompts.ExpectSaveFile(Outside() + "A.xxk");
  prompts.ExpectMessage("是否覆盖", MsgAnswer::Yes);
  Ledger().fcOutlookBar1OutlookList1Items3Click();
  EXPECT_EQ(ReadFile(Outside() + "A.xxk"), ReadFile(LibraryFile("A")));
}

TEST_F(LedgerTest, ExportCancelledOrToAnUnusableNameWritesNothing) {
  ThreeLibraries();
  {
    ScriptedPrompts prompts;
    // nullopt stands for a cancelled save dialog, so nothing is written.
    prompts.ExpectSaveFile(std::nullopt);
    Ledger().fcOutlookBar1OutlookList1Items3Click();
  }
  const std::vector<std::pair<std::string, std::string>> cases = {
      {".xxk", kIllegal},  // the folder beside it would be the chosen folder itself
      {"...xxk", kIllegal},
      {std::string(252, 'n'), kTooLong}};  // 252 bytes and ".xxk" exceed a file name
  for (const auto& [typed, message] : cases) {
    ScriptedPrompts prompts;
    prompts.ExpectSaveFile(Outside() + typed);
    prompts.ExpectMessage(message);
    Ledger().fcOutlookBar1OutlookList1Items3Click();
  }
  // The outside folder is still empty after every refused or cancelled export.
  EXPECT_EQ(std::distance(fs::directory_iterator(Outside()), fs::directory_iterator()), 0);
}

// A copy of export or import that fails is told with its path and the system's reason.
// What stands in the way fails for every user: a file where a folder goes, a name
// too long for the system.
TEST_F(LedgerTest, ExportAndImportTellACopyThatFails) {
  ThreeLibraries();
  // A plain file in the outside folder. A path below it cannot be created.
  WriteFile(Outside() + "文件", "a file");
  // A file stands where export would put A's document folder, beside "旁/A.xxk".
  WriteFile(Outside() + "旁/A", "a file where the document folder goes");
  WriteFile(Outside() + "丁.xxk", ReadFile(LibraryFile("A")));
  WriteFile(Outside() + "丁/x.doc", "x");
  // A file stands where import would put the document folder of "丁".
  WriteFile(DataDir() + "丁", "a file where the document folder goes");
  // A folder name one byte longer than a file name may be makes the export's path fail.
  const std::string tooLong = Outside() + std::string(kMaxFileNameBytes + 1, 'n') + "/A.xxk";
  struct Case {
    const char* what;
    std::function<void(ScriptedPrompts&)> choose;
    void (TGcTzFrm::*command)();
    std::string told;
    std::string path;
    std::string reason;
  } cases[] = {
      {"export: the library file below a file",
       [this](ScriptedPrompts& p) { p.ExpectSaveFile(Outside() + "文件/A.xxk"); },
       &TGcTzFrm::fcOutlookBar1OutlookList1Items3Click, "导出信息库文件时出现异常！", Outside() + "文件/A.xxk",
       "Not a directory"},
      {"export: a folder name too long", [&](ScriptedPrompts& p) { p.ExpectSaveFile(tooLong); },
       &TGcTzFrm::fcOutlookBar1OutlookList1Items3Click, "导出信息库文件时出现异常！", tooLong, "File name too long"},
      {"export: a file where the document folder goes",
       [this](ScriptedPrompts& p) { p.ExpectSaveFile(Outside() + "旁/A.xxk"); },
       &TGcTzFrm::fcOutlookBar1OutlookList1Items3Click, "导出信息库的文档文件夹时出现异常！", Outside() + "旁/A",
       "Not a directory"},
      {"import: a file where the document folder goes",
       [this](ScriptedPrompts& p) { p.ExpectOpenFile(Outside() + "丁.xxk"); },
       &TGcTzFrm::fcOutlookBar1OutlookList1Items4Click, "导入信息库的文档文件夹时出现异常！", DataDir() + "丁",
       "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(1);
    ScriptedPrompts prompts;
    c.choose(prompts);
    prompts.ExpectMessage(c.told);
    (Ledger().*c.command)();
    EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
    EXPECT_NE(prompts.last().text.find(c.path), std::string::npos) << prompts.last().text;
    // The failure report also carries the system's reason for the failed copy.
    EXPECT_NE(prompts.last().text.find(c.reason), std::string::npos) << prompts.last().text;
  }
  // The third export case copied the library file before its document folder failed. This shows
  // the file is written first.
  EXPECT_EQ(ReadFile(Outside() + "旁/A.xxk"), ReadFile(LibraryFile("A"))) << "the file goes before its folder";
  // The import copied the file and listed it at the top, even though its document folder could not
  // be copied.
  EXPECT_EQ(GridNames(), (std::vector<std::string>{"丁", "A", "B", "C"})) << "the imported file is listed all the same";
}

TEST_F(LedgerTest, ImportListsTheLibraryFirstWithItsDocuments) {
  ThreeLibraries();
  WriteFile(Outside() + "导入.xxk", ReadFile(LibraryFile("A")));
  WriteFile(Outside() + "导入/x.doc", "x");
  ScriptedPrompts prompts;
  prompts.ExpectOpenFile(Outside() + "导入.xxk");
  Ledger().fcOutlookBar1OutlookList1Items4Click();
  EXPECT_EQ(prompts.last().file.title, "导入信息库文件");
  EXPECT_EQ(prompts.last().file.filter, "信息库文件(*.xxk)|*.xxk");
  // The open dialog starts in the application's backup folder, the same one export uses.
  EXPECT_EQ(prompts.last().file.directory, AppDir() + "信息库备份/");
  EXPECT_EQ(GridNames(), (std::vector<std::string>{"导入", "A", "B", "C"}));
  EXPECT_EQ(ReadFile(LibraryFile("导入")), ReadFile(LibraryFile("A")));
  EXPECT_EQ(ReadFile(LibraryFolder("导入") + "x.doc"), "x");
  // The imported entry gets a new creation date, which must be later than this threshold.
  EXPECT_GT(App().GcList->Entry(0)->CreDate, 45000.5);
}

TEST_F(LedgerTest, ImportWithoutDocumentFolderCreatesNone) {
  WriteFile(Outside() + "单.xxk", "library");
  ScriptedPrompts prompts;
  prompts.ExpectOpenFile(Outside() + "单.xxk");
  Ledger().fcOutlookBar1OutlookList1Items4Click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"单"}));
  EXPECT_EQ(ReadFile(LibraryFile("单")), "library");
  // The imported file had no document folder beside it, so none is created in the data folder.
  EXPECT_FALSE(fs::exists(LibraryFolder("单")));
}

TEST_F(LedgerTest, ImportRefusesAListedName) {
  ThreeLibraries();
  WriteFile(Outside() + "B.xxk", "other");
  ScriptedPrompts prompts;
  prompts.ExpectOpenFile(Outside() + "B.xxk");
  prompts.ExpectMessage("信息库已经存在列表中！不能导入，如果你确认\r\n需要导入，请先重命名原有信息库再导入");
  Ledger().fcOutlookBar1OutlookList1Items4Click();
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  // The refused import leaves B's own file untouched.
  EXPECT_NE(ReadFile(LibraryFile("B")), "other");
}

TEST_F(LedgerTest, ImportRelistsAnUnlistedLibraryFileWithoutCopyingIt) {
  MakeLibraryFiles("旧");
  // A library file with this name is already in the data folder but not in the catalogue.
  const std::string kept = ReadFile(LibraryFile("旧"));
  WriteFile(Outside() + "旧.xxk", "other");
  WriteFile(Outside() + "旧/new.doc", "new");
  ScriptedPrompts prompts;
  prompts.ExpectOpenFile(Outside() + "旧.xxk");
  Ledger().fcOutlookBar1OutlookList1Items4Click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"旧"}));
  // The existing file is kept and listed. Only the documents are taken from the import, added
  // beside those already in the folder.
  EXPECT_EQ(ReadFile(LibraryFile("旧")), kept);
  EXPECT_EQ(ReadFile(LibraryFolder("旧") + "new.doc"), "new");
  EXPECT_EQ(ReadFile(LibraryFolder("旧") + "doc_1.doc"), "doc");
}

TEST_F(LedgerTest, ImportOfAMissingOrCancelledFileChangesNothing) {
  {
    ScriptedPrompts prompts;
    prompts.ExpectOpenFile(Outside() + "无.xxk");
    // The chosen file does not exist, so import reports an error and lists nothing.
    prompts.ExpectMessage("要导入的信息库库文件不存在！");
    Ledger().fcOutlookBar1OutlookList1Items4Click();
    EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  }
  ScriptedPrompts prompts;
  prompts.ExpectOpenFile(std::nullopt);
  Ledger().fcOutlookBar1OutlookList1Items4Click();
  EXPECT_TRUE(Names().empty());
}

TEST_F(LedgerTest, ImportRefusesNamesThatWouldBeTheDataOrApplicationFolder) {
  MakeLibraryFiles("A");
  AddEntry("A");
  // After the extension is stripped, these names leave "." and "..", which would be the data
  // folder or the application folder itself. The last one leaves no name at all.
  for (const char* file : {"..xxk", "...xxk", ".xxk"}) {
    WriteFile(Outside() + file, "library");
    ScriptedPrompts prompts;
    prompts.ExpectOpenFile(Outside() + file);
    prompts.ExpectMessage(kIllegal);
    Ledger().fcOutlookBar1OutlookList1Items4Click();
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"A"}));
  EXPECT_FALSE(fs::exists(DataDir() + "..xxk"));
  EXPECT_FALSE(fs::exists(DataDir() + "...xxk"));
  EXPECT_TRUE(FileExists(LibraryFolder("A") + "doc_1.doc"));
}

TEST_F(LedgerTest, MovesKeepTheMovedLibrarySelected) {
  ThreeLibraries();
  ScriptedPrompts prompts;
  // The first row cannot move up and the last cannot move down, so both moves are no-ops.
  Select(1);
  Ledger().sbUpClick();
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  Select(3);
  Ledger().sbDownClick();
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));

  Select(3);
  // C in row 3 moves up to row 2 and stays selected. Moving again puts it in row 1, and moving
  // down brings it back to row 2.
  Ledger().sbUpClick();
  EXPECT_EQ(GridNames(), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_EQ(Ledger().sgFileList->Row(), 2);
  Ledger().sbUpClick();
  EXPECT_EQ(GridNames(), (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_EQ(Ledger().sgFileList->Row(), 1);
  Ledger().sbDownClick();
  EXPECT_EQ(GridNames(), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_EQ(Ledger().sgFileList->Row(), 2);
  EXPECT_EQ(Ledger().sgFileList->SelectedName(), "C");
}

TEST_F(LedgerTest, LeaveClosesWithCancel) {
  ThreeLibraries();
  ScriptedPrompts prompts;
  Ledger().fcOutlookBar1OutlookList1Items6Click();
  // Leaving only closes the ledger with Cancel. The catalogue is untouched.
  EXPECT_EQ(Result(), kModalCancel);
  EXPECT_EQ(Names().size(), 3u);
}

TEST_F(LedgerTest, QuitWritesEveryChangeInOrderAndReleasesTheState) {
  ThreeLibraries();
  FakeWorkspace workspace;
  App().TxtFrm = &workspace;
  App().CurLib = InMemoryLibrary("C");
  App().SaveOnClose = true;
  const std::string openFile = ReadFile(LibraryFile("C"));
  Select(2);
  ScriptedPrompts prompts;
  // Row 2 (B) moves up, so the order becomes B, A, C before the quit.
  Ledger().sbUpClick();
  Ledger().fcOutlookBar1OutlookList1Items7Click();
  // Quitting writes the catalogue file in its new order. It then releases the catalogue, the open
  // library and the workspace, destroying the workspace without its close.
  EXPECT_EQ(NamesInFile(CatalogueFile()), (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_EQ(App().GcList, nullptr);
  EXPECT_EQ(App().CurLib, nullptr);
  EXPECT_EQ(App().TxtFrm, nullptr);
  EXPECT_EQ(workspace.destroyCalls, 1);
  EXPECT_EQ(workspace.closeCalls, 0);
  // The open library's file is not rewritten, even though SaveOnClose is set.
  EXPECT_EQ(ReadFile(LibraryFile("C")), openFile);  // the open library is not saved
  EXPECT_EQ(Result(), kModalCancel);
}

TEST_F(LedgerTest, QuitWithUnsavedChangesAsksFirstAndNoKeepsEverything) {
  ThreeLibraries();
  FakeWorkspace workspace;
  App().TxtFrm = &workspace;
  App().CurLib = InMemoryLibrary("C");
  // The open library is marked as changed, so quitting must ask first.
  App().CurLib->MarkModified();
  const std::string catalogueBefore = ReadFile(CatalogueFile());
  {
    ScriptedPrompts prompts;
    prompts.ExpectMessage("信息库「C」有未保存的修改，确定不保存就退出吗？", MsgAnswer::No);
    Ledger().fcOutlookBar1OutlookList1Items7Click();
    EXPECT_EQ(prompts.last().defaultAnswer, MsgAnswer::No);
    EXPECT_EQ(prompts.last().buttons, MsgButtons::YesNo);
  }
  // Answering "No" cancels the quit. The catalogue file is not written, the library stays open and
  // the workspace is kept.
  EXPECT_EQ(ReadFile(CatalogueFile()), catalogueBefore) << "nothing written";
  EXPECT_NE(App().CurLib, nullptr);
  EXPECT_EQ(workspace.destroyCalls, 0);

  ScriptedPrompts prompts;
  prompts.ExpectMessage("有未保存的修改", MsgAnswer::Yes);
  Ledger().fcOutlookBar1OutlookList1Items7Click();
  // Answering "Yes" quits without saving and releases the library and the workspace, as in the
  // plain quit.
  EXPECT_EQ(App().CurLib, nullptr);
  EXPECT_EQ(workspace.destroyCalls, 1);
  EXPECT_EQ(Result(), kModalCancel);
}

}  // namespace
