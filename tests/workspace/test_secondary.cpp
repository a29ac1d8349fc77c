// The secondary library: the picker TFsGcFrm, opening and closing it from the
// workspace, and the instant help window.
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <functional>

#include "platform/fsops.h"
#include "scriptedprompts.h"
#include "shell/cataloguegrid.h"
#include "shell/modal.h"
#include "store/storefile.h"
#include "workspace/fspicker.h"
#include "workspace/helpfrm.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

// Fixture that adds two libraries, 乙 and 丙, to a catalogue that already lists the open library 甲,
// then opens the workspace window. Its helpers drive the picker through scripted modal prompts, so
// each test runs the real menu command and never shows a dialog.
class SecondaryTest : public WorkspaceTest {
 protected:
  // The catalogue: 甲 (open, set up by the fixture), 乙 and 丙, each with a file.
  void SetUp() override {
    // The base SetUp runs first because it makes 甲 the current library, and the lines below use
    // App() to reach it.
    WorkspaceTest::SetUp();
    AddFolder(Root(), "甲的文件夹");
    // 甲 is saved with its new folder here. Opening 甲 as the secondary library reads it from its
    // file, so the later test expects 甲的文件夹 in the pane.
    ASSERT_TRUE(App().CurLib->Save(false));
    AddLibrary("乙", {"乙一", "乙二"});
    AddLibrary("丙", {"丙一"});
    // The window is opened last, so it sees the full three-entry catalogue.
    OpenWindow();
  }
  void AddLibrary(const std::string& name, const std::vector<std::string>& folders) {
    TCodeList list;
    for (const std::string& f : folders) AddFolder(list, f);
    ASSERT_TRUE(SaveFile(list, LibraryFile(name), kProgressMax, false));
    // Listed last, below the open library.
    App().GcList->Add(name);
    // Starting at row 0, the entry is carried one row down after each successful MoveDown. When
    // MoveDown returns false the entry is on the bottom row, so 乙 ends up second and 丙 third.
    int row = 0;
    while (App().GcList->MoveDown(row)) ++row;
  }
  // Runs "打开附属信息库" and works the picker with the given action; the messages
  // the picker shows meanwhile are expected in order.
  void OpenSecondary(ScriptedPrompts& prompts, std::function<void(TFsGcFrm*)> act,
                     const std::vector<std::string>& messages = {}) {
    // The handler has to be registered before TriggerItem, because the picker runs modally inside
    // the triggered command.
    prompts.ExpectExec("TFsGcFrm", [act](ModalDialog& m) {
      TFsGcFrm* picker = DialogOf<TFsGcFrm>(m);
      EXPECT_NE(picker, nullptr);
      // If the dialog is not a TFsGcFrm, returning cancel ends the command instead of
      // dereferencing null.
      if (!picker) return kModalCancel;
      act(picker);
      // The modal result is whatever the action left the picker with: accepted by an open, or
      // closed by closeBit.
      return ModalResult(*picker);
    });
    // Messages are scripted in sequence after the exec, matching the order in which the picker
    // shows them.
    for (const std::string& text : messages) prompts.ExpectMessage(text);
    frm->TriggerItem("N_OpenFS");
  }
  // Selects a row and presses the open button, the same path a user takes. The picker numbers rows
  // from 1, so 1 is 甲, 2 is 乙 and 3 is 丙.
  static void Choose(TFsGcFrm* picker, int row) {
    picker->FsFileList->SelectRow(row);
    picker->openBit->click();
  }
  std::vector<std::string> SecondaryTop() { return Captions(SecondaryTree()->Items().GetFirstNode()); }
  std::string SecondaryRoot() {
    TMyTreeNode* root = SecondaryTree()->Items().GetFirstNode();
    // An empty pane gives "(empty)", so a comparison fails with readable text instead of
    // dereferencing null.
    return root ? root->Text() : "(empty)";
  }
};

TEST_F(SecondaryTest, PickerShowsTheCatalogueWithItsOwnHeaders) {
  TFsGcFrm picker(frm);
  EXPECT_EQ(picker.windowTitle().toStdString(), "附属信息库台帐");
  EXPECT_EQ(picker.width(), 400);
  // One row for each catalogue entry: 甲, 乙 and 丙.
  EXPECT_EQ(picker.FsFileList->rowCount(), 3);
  EXPECT_EQ(picker.FsFileList->horizontalHeaderItem(1)->text().toStdString(), " 信息库名称");
  EXPECT_EQ(picker.FsFileList->horizontalHeaderItem(2)->text().toStdString(), "  建立时间");
  EXPECT_EQ(picker.FsFileList->columnWidth(0), 30);
  EXPECT_EQ(picker.FsFileList->columnWidth(1), 213);
  EXPECT_TRUE(picker.openBit->isDefault());
  EXPECT_EQ(picker.openBit->text().toStdString(), "打开信息库");
  EXPECT_EQ(picker.closeBit->text().toStdString(), "关闭台帐");
}

TEST_F(SecondaryTest, OpenShowsTheLibraryInThePaneAndEnablesClose) {
  ScriptedPrompts prompts;
  OpenSecondary(prompts, [](TFsGcFrm* p) { Choose(p, 2); });
  EXPECT_EQ(SecondaryRoot(), "乙");
  EXPECT_EQ(SecondaryTop(), (std::vector<std::string>{"乙一", "乙二"}));
  ASSERT_NE(frm->SecondaryLibrary(), nullptr);
  EXPECT_EQ(frm->SecondaryLibrary()->Name(), "乙");
  EXPECT_EQ(frm->SecondaryLibrary()->Folder(), LibraryFolder("乙"));
  EXPECT_TRUE(frm->Item("N_CloseFS")->isEnabled());
  // Both the window's own menu item and the state the main frame recorded must show close as
  // enabled.
  EXPECT_TRUE(mainFrame.enabledItems["N_CloseFS"]);
  // A second open replaces the first; a double click opens the row it is on.
  OpenSecondary(prompts, [](TFsGcFrm* p) {
    p->FsFileList->SelectRow(3);
    // Qt's cellDoubleClicked counts rows from 0, so row 2 here is the third entry, 丙, the same one
    // SelectRow(3) chose.
    emit p->FsFileList->cellDoubleClicked(2, 1);
  });
  EXPECT_EQ(SecondaryRoot(), "丙");
  EXPECT_EQ(SecondaryTop(), (std::vector<std::string>{"丙一"}));
  EXPECT_EQ(frm->SecondaryLibrary()->Folder(), LibraryFolder("丙"));
  // The library open in the workspace shows as an independent copy.
  OpenSecondary(prompts, [](TFsGcFrm* p) { Choose(p, 1); });
  EXPECT_EQ(SecondaryTop(), (std::vector<std::string>{"甲的文件夹"}));
  // The record pointers differ, which shows the pane loaded its own records from 甲's file instead
  // of sharing the workspace's.
  EXPECT_NE(TTxtFrm::NodeRecord(SecondaryTree()->Items().GetFirstNode()->Item(0)),
            TTxtFrm::NodeRecord(NodeAt({"甲的文件夹"})));
}

TEST_F(SecondaryTest, FailuresKeepThePickerOpen) {
  // Removing 乙's file makes the first choice fail as missing. 丙 gets a file with an unknown class,
  // so the second choice fails as damaged.
  std::filesystem::remove(LibraryFile("乙"));
  TCodeList damaged;
  damaged.AttOb = std::make_unique<TAttOb>();
  WriteWithUnknownClass(LibraryFile("丙"), damaged);
  ScriptedPrompts prompts;
  OpenSecondary(prompts,
                [](TFsGcFrm* p) {
                  Choose(p, 2);
                  // A result of 0 means the picker has been neither accepted nor closed.
                  EXPECT_EQ(p->result(), 0) << "still open";
                  // The missing 乙 is dropped from the catalogue, so 丙 moves up to row 2 and the
                  // second Choose(p, 2) reaches it.
                  EXPECT_EQ(p->FsFileList->rowCount(), 2) << "the stale entry left the catalogue";
                  Choose(p, 2);
                  EXPECT_EQ(p->result(), 0);
                  p->closeBit->click();
                },
                {"信息库文件不存在！", "文件已经被损坏！"});
  EXPECT_EQ(prompts.asked()[2].icon, MsgIcon::Error);
  // The removal outlasts the picker; the catalogue is left with 甲 and 丙.
  EXPECT_EQ(App().GcList->Count(), 2);
  EXPECT_EQ(frm->SecondaryLibrary(), nullptr);
  EXPECT_EQ(SecondaryTree()->Items().Count(), 0);
  EXPECT_FALSE(frm->Item("N_CloseFS")->isEnabled());
}

TEST_F(SecondaryTest, EmptyCatalogueSaysTheFileIsMissing) {
  // The catalogue is replaced with an empty list, so the picker has no rows to offer.
  App().GcList = std::make_unique<Catalogue>(Folders(), std::make_unique<TGcList>());
  ScriptedPrompts prompts;
  OpenSecondary(prompts,
                [](TFsGcFrm* p) {
                  EXPECT_EQ(p->FsFileList->rowCount(), 0);
                  // With no row selected, open reports a missing file and the picker stays open.
                  p->openBit->click();
                  EXPECT_EQ(p->result(), 0);
                  p->closeBit->click();
                },
                {"信息库文件不存在！"});
  EXPECT_EQ(frm->SecondaryLibrary(), nullptr);
}

TEST_F(SecondaryTest, CloseEmptiesThePaneAndANewWindowStartsEmpty) {
  ScriptedPrompts prompts;
  OpenSecondary(prompts, [](TFsGcFrm* p) { Choose(p, 2); });
  // The secondary library belongs to the window: a new window starts without one.
  CloseWindow();
  // CurLib is replaced with a new Library for the same name and data folder before the window is
  // reopened.
  App().CurLib = std::make_unique<Library>(LibName(), DataDir(), nullptr);
  OpenWindow();
  EXPECT_EQ(frm->SecondaryLibrary(), nullptr);
  EXPECT_EQ(SecondaryTree()->Items().Count(), 0);
  EXPECT_FALSE(frm->Item("N_CloseFS")->isEnabled());
  // TriggerItem returns false for the disabled item, so close does nothing when no secondary
  // library is open.
  EXPECT_FALSE(frm->TriggerItem("N_CloseFS"));
  OpenSecondary(prompts, [](TFsGcFrm* p) { Choose(p, 3); });
  ASSERT_TRUE(frm->TriggerItem("N_CloseFS"));
  EXPECT_EQ(SecondaryTree()->Items().Count(), 0);
  EXPECT_EQ(frm->SecondaryLibrary(), nullptr);
  EXPECT_FALSE(frm->Item("N_CloseFS")->isEnabled());
  EXPECT_FALSE(mainFrame.enabledItems["N_CloseFS"]);
}

TEST_F(SecondaryTest, InstantHelpShowsTwoParagraphs) {
  ScriptedPrompts prompts;
  prompts.ExpectExec("THelpFrm", [](ModalDialog& m) {
    THelpFrm* help = DialogOf<THelpFrm>(m);
    EXPECT_NE(help, nullptr);
    if (!help) return kModalCancel;
    EXPECT_EQ(help->windowTitle().toStdString(), "即时帮助信息！ ：）");
    EXPECT_EQ(help->size(), QSize(387, 268));
    EXPECT_TRUE(help->Mem->isReadOnly());
    EXPECT_EQ(help->Mem->toPlainText().toStdString(),
              "打开附属信息库后，可以直接拖拉附属信息库中的文件夹或者文档到主窗体的信息库中！（相当于复制功能）\n\n"
              "主窗体信息库中也可直接拖拉文件夹或者文档到所要放置的位置！（相当于剪切功能）");
    return kModalCancel;
  });
  // A double click on the secondary pane opens the help window even while the pane is empty.
  SecondaryTree()->OnDblClick();
}
