// Batch import through the dialog TBatchFrm, headless through the prompts seam.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "platform/fsops.h"
#include "scriptedprompts.h"
#include "shell/modal.h"
#include "workspace/batchimport.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

namespace fs = std::filesystem;

namespace {

// Each test starts from a planted library and a window that is already open, with source files in
// the export folder. It then drives the N_BatchImp command, answering the dialog through
// ScriptedPrompts.
class BatchImportTest : public WorkspaceTest {
 protected:
  // 甲 and in 导出文档 the files to import.
  void SetUp() override {
    // The base setup runs first, so the library exists before Plant fills it.
    WorkspaceTest::SetUp();
    // 财务 holds 合同 with id 5, 人事 is empty, and 说明 has id 6.
    Plant("财务(合同:5) 人事 说明:6");
    // Starting the counter at 7 gives the first imported document id 7, the next 8, and so on.
    SetCounter(7);
    // Each file's content is its own name, so reading a library file shows which source it came
    // from. The mixed letter case tests the filters, and e.txt is outside the supported kinds.
    for (const char* name : {"a.doc", "B.DOC", "c.xls", "d.XLS", "e.txt", "f.docx"}) WriteFile(Source(name), name);
    // A folder whose name fits the *.doc mask must not be listed as a file.
    EXPECT_TRUE(CreateFolder(Source("g.doc")));  // a folder, not a file
    // The window is opened last, after the source files exist.
    OpenWindow();
  }
  std::string Source(const std::string& name) const { return AppDir() + kExportFolder + "/" + name; }
  // The counter is the ID of the root's AttOb record. It is set after GetMaxId runs, and Counter
  // reads it back through GetMaxId.
  void SetCounter(int32_t value) {
    GetMaxId(Root());
    static_cast<TAttOb*>(Root().AttOb.get())->ID = value;
  }
  int32_t Counter() { return GetMaxId(Root()); }
  void Select(const std::vector<std::string>& path) {
    // An empty path selects the tree's first node, which the cases treat as the root.
    if (path.empty()) {
      Tree()->Items().GetFirstNode()->SetSelected(true);
      return;
    }
    TMyTreeNode* n = NodeAt(path);
    ASSERT_NE(n, nullptr);
    n->SetSelected(true);
  }
  // Returns the captions in the list's own order, which is also the order of import.
  static std::vector<std::string> Files(TBatchFrm& dlg) {
    std::vector<std::string> out;
    for (int i = 0; i < dlg.flb->count(); ++i) out.push_back(dlg.flb->item(i)->text().toStdString());
    return out;
  }
  // A dialog handler: selects the named files and presses "增加".
  static std::function<int(ModalDialog&)> Import(std::vector<std::string> names) {
    // names is copied into the handler, which runs later, inside the command.
    return [names](ModalDialog& m) {
      TBatchFrm* dlg = DialogOf<TBatchFrm>(m);
      EXPECT_NE(dlg, nullptr);
      if (!dlg) return kModalCancel;
      for (const std::string& name : names) {
        // Each name must match exactly one list entry, or the case fails.
        const auto found = dlg->flb->findItems(QString::fromStdString(name), Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << name;
        if (!found.empty()) found.front()->setSelected(true);
      }
      // 增加 imports the selected files and closes the dialog with kModalOk.
      dlg->bbtnBatch->click();
      EXPECT_EQ(ModalResult(*dlg), kModalOk);
      return ModalResult(*dlg);
    };
  }
  // Runs the import command with the dialog answered, importing the named files below the current
  // tree selection.
  void RunImport(std::vector<std::string> names) {
    ScriptedPrompts prompts;
    prompts.ExpectExec("TBatchFrm", Import(std::move(names)));
    Command("N_BatchImp");
  }
};

TEST_F(BatchImportTest, ListsTheMaskedFilesOfTheExportFolderByName) {
  ScriptedPrompts prompts;
  prompts
      .ExpectExec("TBatchFrm",
                  [&](ModalDialog& m) {
                    TBatchFrm* dlg = DialogOf<TBatchFrm>(m);
                    EXPECT_EQ(dlg->dlb->Folder(), AppDir() + kExportFolder + "/");
                    EXPECT_EQ(dlg->fcbFilter->currentText(), "所有支持的文档");
                    // The default filter lists the five supported files and leaves out e.txt and
                    // the g.doc folder.
                    EXPECT_EQ(Files(*dlg), (std::vector<std::string>{"a.doc", "B.DOC", "c.xls", "d.XLS", "f.docx"}));
                    // Each filter lets its kinds through, in any letter case.
                    const std::pair<QString, std::vector<std::string>> filters[] = {
                        {"Excel 表格 (*.xls *.xlsx *.ods *.et *.csv)", {"c.xls", "d.XLS"}},
                        {"PDF 文档 (*.pdf)", {}},
                        {"所有文件 (*)", {"a.doc", "B.DOC", "c.xls", "d.XLS", "e.txt", "f.docx"}},
                        {"Word 文档 (*.doc *.docx *.rtf *.odt *.wps)", {"a.doc", "B.DOC", "f.docx"}},
                    };
                    // After each filter is chosen, the list is rebuilt at once. Even "所有文件" leaves
                    // out the folder.
                    for (const auto& [caption, files] : filters) {
                      dlg->fcbFilter->setCurrentText(caption);
                      EXPECT_EQ(dlg->fcbFilter->currentText(), caption);
                      EXPECT_EQ(Files(*dlg), files) << caption.toStdString();
                    }
                    // Another folder chosen: its files are listed.
                    WriteFile(Outside() + "z.doc", "z");
                    dlg->dlb->btnChoose->click();
                    EXPECT_EQ(Files(*dlg), (std::vector<std::string>{"z.doc"}));
                    // 退出 closes the dialog without importing.
                    dlg->BitBtn1->click();
                    return ModalResult(*dlg);
                  })
      .ExpectFolder(Outside());
  Command("N_BatchImp");
  EXPECT_EQ(Names(&Root()), (std::vector<std::string>{"财务", "人事", "说明"})) << "退出 imports nothing";
  // The filter chosen last comes first next time.
  TBatchFrm again(frm, {});
  EXPECT_EQ(again.fcbFilter->currentText(), "Word 文档 (*.doc *.docx *.rtf *.odt *.wps)");
  // Choosing the first entry again leaves the remembered filter at its default.
  again.fcbFilter->setCurrentIndex(0);
}

TEST_F(BatchImportTest, FilesOfOtherKindsKeepTheirExtensions) {
  Select({"人事"});
  // The names are given as f.docx then B.DOC, but the list order puts B.DOC first. So B gets id 7
  // and f gets id 8.
  RunImport({"f.docx", "B.DOC"});
  // The extension is stored in lower case: B.DOC becomes B_7.doc, and f.docx keeps .docx.
  EXPECT_EQ(ReadFile(LibDir() + "B_7.doc"), "B.DOC");  // in the order of the list
  EXPECT_EQ(ReadFile(LibDir() + "f_8.docx"), "f.docx");
}

TEST_F(BatchImportTest, ImportsBelowTheSelectedNodeWithIdsFromTheCounter) {
  struct Case {
    const char* what;
    std::vector<std::string> select;    // empty: the root
    std::vector<std::string> folder;    // where the documents go
    std::vector<std::string> captions;  // the folder's children afterwards
  };
  // With the root selected, the documents go after its existing children. With a document
  // selected, they go into the folder that holds it.
  const Case cases[] = {
      {"root", {}, {}, {"财务", "人事", "说明", "a", "B", "c"}},
      {"folder", {"财务"}, {"财务"}, {"合同", "a", "B", "c"}},
      {"empty folder", {"人事"}, {"人事"}, {"a", "B", "c"}},
      {"a document stands for its folder", {"财务", "合同"}, {"财务"}, {"合同", "a", "B", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case tears the fixture down and builds it again, since an import changes both the tree
    // and the counter.
    TearDown();
    SetUp();
    Select(c.select);
    // The names are given in reverse, yet the ids follow the list order: a=7, B=8, c=9.
    RunImport({"c.xls", "B.DOC", "a.doc"});  // imported in the order of the list

    TMyTreeNode* folder = c.folder.empty() ? Tree()->Items().GetFirstNode() : NodeAt(c.folder);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(Captions(folder), c.captions);
    tvrlist* list = folder->ChildList();
    ASSERT_NE(list, nullptr);
    if (!c.folder.empty()) {
      // For folders, the tree node's child list is the very same list as the record's ChildList.
      EXPECT_EQ(TTxtFrm::NodeRecord(folder)->ChildList.get(), list) << "bound both ways";
    }
    EXPECT_EQ(Names(list), c.captions);

    struct Expect {
      const char* name;
      int32_t id;
      TDocType kind;
      int image;
      const char* content;
    };
    // .doc files get image 6 and .xls files image 7, and all three get selected image 8.
    const Expect added[] = {{"a", 7, DtDoc, 6, "a.doc"}, {"B", 8, DtDoc, 6, "B.DOC"}, {"c", 9, DtXls, 7, "c.xls"}};
    for (const Expect& e : added) {
      TMyTreeNode* node = NodeAt([&] {
        std::vector<std::string> p = c.folder;
        p.push_back(e.name);
        return p;
      }());
      ASSERT_NE(node, nullptr) << e.name;
      const TCodeOb* record = TTxtFrm::NodeRecord(node);
      EXPECT_EQ(record->ID, e.id) << e.name;
      EXPECT_EQ(node->Id, e.id);
      EXPECT_EQ(record->NodeStyle, e.kind);
      EXPECT_EQ(node->ImageIndex(), e.image);
      EXPECT_EQ(node->SelectedIndex(), 8);
      EXPECT_EQ(ReadFile(DocPath(e.name, e.id, e.kind)), e.content);
    }
    // The counter has moved past the three ids given out: 7 + 3 = 10.
    EXPECT_EQ(Counter(), 10);
    EXPECT_EQ(Tree()->Selected(), folder->Item(folder->Count() - 1)) << "the last one stays selected";
  }
}

// A counter at 0 still gives the first document id 1, and the counter becomes 2.
TEST_F(BatchImportTest, CounterAtZeroStartsAtOne) {
  SetCounter(0);
  Select({"人事"});
  RunImport({"a.doc"});
  EXPECT_EQ(TTxtFrm::NodeRecord(NodeAt({"人事", "a"}))->ID, 1);
  EXPECT_TRUE(FileExists(DocPath("a", 1, DtDoc)));
  EXPECT_EQ(Counter(), 2);
}

// A file already at the target name is overwritten by the imported one.
TEST_F(BatchImportTest, SameNamedFileOfTheLibraryIsReplaced) {
  WriteFile(DocPath("a", 7, DtDoc), "left over");
  Select({});
  RunImport({"a.doc"});
  EXPECT_EQ(ReadFile(DocPath("a", 7, DtDoc)), "a.doc");
}

TEST_F(BatchImportTest, StopInTheMiddleKeepsWhatWasDone) {
  Select({"财务"});
  ScriptedPrompts prompts;
  prompts
      .ExpectExec("TBatchFrm",
                  [&](ModalDialog& m) {
                    TBatchFrm* dlg = DialogOf<TBatchFrm>(m);
                    // 全部选中 selects all five entries, so a, B and c come before d and f.
                    dlg->rbAll->click();
                    // c.xls is deleted after the list was built, so copying it fails. The import
                    // stops there and d and f are never tried.
                    fs::remove(Source("c.xls"));  // gone after it was listed
                    dlg->bbtnBatch->click();
                    return ModalResult(*dlg);
                  })
      .ExpectMessage("导入文件失败，请重新导入！");
  Command("N_BatchImp");
  EXPECT_EQ(prompts.last().title, "Morv 提示");
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  EXPECT_EQ(Captions(NodeAt({"财务"})), (std::vector<std::string>{"合同", "a", "B"}));
  EXPECT_EQ(Names(TTxtFrm::NodeRecord(NodeAt({"财务"}))->ChildList.get()),
            (std::vector<std::string>{"合同", "a", "B"}));
  // a and B took ids 7 and 8. The counter stays at 9, and c never gets a file.
  EXPECT_EQ(Counter(), 9) << "the failed file's id is used again next time";
  EXPECT_FALSE(FileExists(DocPath("c", 9, DtXls)));
}

TEST_F(BatchImportTest, NothingSelectedInTheTreeImportsNothing) {
  // With no tree node selected there is no target, so the counter stays 7 and no file is written.
  Tree()->SetSelected(nullptr);
  RunImport({"a.doc"});
  EXPECT_EQ(Names(&Root()), (std::vector<std::string>{"财务", "人事", "说明"}));
  EXPECT_EQ(Counter(), 7);
  EXPECT_FALSE(FileExists(DocPath("a", 7, DtDoc)));
}

TEST_F(BatchImportTest, DoubleClickImportsTheSelection) {
  Select({});
  ScriptedPrompts prompts;
  prompts.ExpectExec("TBatchFrm", [](ModalDialog& m) {
    TBatchFrm* dlg = DialogOf<TBatchFrm>(m);
    dlg->flb->item(0)->setSelected(true);
    dlg->flb->item(2)->setSelected(true);
    // The signal is sent directly. It imports every selected entry, here a.doc and c.xls, not just
    // the one clicked.
    emit dlg->flb->itemDoubleClicked(dlg->flb->item(2));
    return ModalResult(*dlg);
  });
  Command("N_BatchImp");
  EXPECT_EQ(Captions(Tree()->Items().GetFirstNode()), (std::vector<std::string>{"财务", "人事", "说明", "a", "c"}));
}

TEST_F(BatchImportTest, DialogShowsItsCaptionsAndSelectionButtons) {
  TBatchFrm dlg(frm, {});
  EXPECT_EQ(dlg.windowTitle(), "批量导入文档");
  EXPECT_EQ(dlg.lblSay->text(), "按Ctrl  或 Shift 键选择多项");
  EXPECT_EQ(dlg.flb->selectionMode(), QAbstractItemView::ExtendedSelection);
  // The folder is chosen with its button only: it shows as text, with no field to type in.
  EXPECT_TRUE(dlg.findChildren<QLineEdit*>().isEmpty());
  EXPECT_EQ(dlg.dlb->lblFolder->text().toStdString(), AppDir() + kExportFolder + "/");
  EXPECT_EQ(dlg.dlb->lblFolder->accessibleName(), "批量导入文档");
  EXPECT_EQ(dlg.rbAll->text(), "全部选中");
  EXPECT_EQ(dlg.rbAllNo->text(), "全部不选");
  EXPECT_EQ(dlg.rbFan->text(), "反选");
  EXPECT_EQ(dlg.bbtnBatch->text(), "增加");
  EXPECT_TRUE(dlg.bbtnBatch->isDefault());
  EXPECT_EQ(dlg.BitBtn1->text(), "退出");
  dlg.BitBtn1->click();
  // 退出 ends the dialog with kModalNo, not kModalCancel.
  EXPECT_EQ(ModalResult(dlg), kModalNo);
}

// 全部选中, 全部不选 and 反选 act at every press and stay unpressed (the export
// dialog has the same buttons).
TEST_F(BatchImportTest, SelectionButtonsActAtEveryPress) {
  TBatchFrm dlg(frm, {});
  ASSERT_EQ(dlg.flb->count(), 5);
  // The buttons start from a selection holding only entry 1.
  dlg.flb->item(1)->setSelected(true);
  struct Step {
    QPushButton* button;
    std::vector<int> selected;
  };
  // 反选 inverts {1} into {0,2,3,4}, and inverting again gives back {1}. 全部选中 pressed twice stays
  // all, and 全部不选 gives none. 反选 on an empty selection gives all.
  const Step steps[] = {
      {dlg.rbFan, {0, 2, 3, 4}},
      {dlg.rbFan, {1}},
      {dlg.rbAll, {0, 1, 2, 3, 4}},
      {dlg.rbAll, {0, 1, 2, 3, 4}},
      {dlg.rbAllNo, {}},
      {dlg.rbFan, {0, 1, 2, 3, 4}},
      {dlg.rbAllNo, {}},
      {dlg.rbAllNo, {}},
  };
  for (const Step& s : steps) {
    s.button->click();
    std::vector<int> selected;
    for (int i = 0; i < dlg.flb->count(); ++i)
      if (dlg.flb->item(i)->isSelected()) selected.push_back(i);
    EXPECT_EQ(selected, s.selected) << s.button->text().toStdString();
    EXPECT_FALSE(s.button->isChecked());
    // None of these buttons is default or auto-default, so Enter always reaches 增加.
    EXPECT_FALSE(s.button->isDefault() || s.button->autoDefault()) << "Enter is the dialog's own button's";
  }
}

TEST_F(BatchImportTest, EnterWithNothingSelectedSaysSoAndTheDialogStays) {
  Select({"人事"});
  ScriptedPrompts prompts;
  prompts.ExpectExec("TBatchFrm", [&](ModalDialog& m) {
    TBatchFrm* dlg = DialogOf<TBatchFrm>(m);
    // The dialog has to be shown for isVisible to mean anything and for the key press to reach the
    // list.
    dlg->show();
    dlg->flb->setFocus();
    // The message is expected only now, after the exec expectation has been used, so the prompts
    // come in order.
    prompts.ExpectMessage("没有选中要导入的文档");
    QTest::keyClick(dlg->flb, Qt::Key_Return);
    // Done confirms that the empty Enter asked its one question.
    EXPECT_TRUE(prompts.Done());
    EXPECT_TRUE(dlg->isVisible()) << "nothing chosen: the dialog stays for the choice";
    // Chosen now, Enter imports it and closes the dialog.
    dlg->flb->item(0)->setSelected(true);
    // With entry 0, a.doc, selected, Enter imports it into 人事 and closes the dialog.
    QTest::keyClick(dlg->flb, Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    return ModalResult(*dlg);
  });
  Command("N_BatchImp");
  // Index 0 is the dialog's exec and index 1 is the "nothing selected" message.
  EXPECT_EQ(prompts.asked()[1].title, "Morv 提示");
  EXPECT_EQ(Captions(NodeAt({"人事"})), (std::vector<std::string>{"a"}));
}

}  // namespace
