// Document export: the single export, and the export dialog from a folder or the
// whole library, headless through the prompts seam.
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>

#include "platform/fsops.h"
#include "scriptedprompts.h"
#include "shell/modal.h"
#include "workspace/export.h"
#include "workspace/workspacewindow.h"
#include "workspacefixture.h"

namespace fs = std::filesystem;

namespace {

// Fixture for the export commands. The planted library holds two documents named 合同 in different
// folders: 合同 with id 5 directly in 财务, and 合同 with id 6 in 财务's subfolder 下级. So an export of
// both into one folder must meet a name clash.
class ExportTest : public WorkspaceTest {
 protected:
  // 甲, two documents named 合同 in different folders.
  void SetUp() override {
    WorkspaceTest::SetUp();
    // The export folder must exist before the window opens. SingleExportDialogSettings expects it
    // as the save dialog's directory, and it calls fs::is_empty on it, which throws for a missing
    // path.
    EXPECT_TRUE(CreateFolder(AppDir() + kExportFolder));
    // In the plant string, parentheses hold a folder's children and ":N" gives a document's id. A
    // name without an id (人事) is a folder. ".xls" makes the document a DtXls, which is why
    // DocPath("季度", 7, DtXls) finds its file.
    Plant("财务(合同:5 下级(合同:6) 季度.xls:7) 人事 说明:8");
    OpenWindow();
  }
  // ASSERT_NE in a void helper only returns from the helper. A wrong path fails the test but
  // leaves the previous selection in place for the rest of the body.
  void Select(const std::vector<std::string>& path) {
    TMyTreeNode* n = NodeAt(path);
    ASSERT_NE(n, nullptr);
    n->SetSelected(true);
  }
  void SelectRoot() { Tree()->Items().GetFirstNode()->SetSelected(true); }
  // The trailing "/" matters twice. The save dialog's directory is compared against this string
  // exactly, and file names are appended straight to it.
  std::string ExportDir() const { return AppDir() + kExportFolder + "/"; }

  // Reads the list rows in display order, duplicates included, so the two 合同.doc rows both count.
  static std::vector<std::string> Items(TExpAllFrm& dlg) {
    std::vector<std::string> out;
    for (int i = 0; i < dlg.lbObMc->count(); ++i) out.push_back(dlg.lbObMc->item(i)->text().toStdString());
    return out;
  }
  // A dialog handler: checks caption and items, selects rows, presses "导出".
  static std::function<int(ModalDialog&)> ExportRows(const std::string& caption, std::vector<std::string> items,
                                                     std::vector<int> rows) {
    // Captures by value because the handler runs later, when Command opens the modal, after the
    // caller's vectors have gone. A missing dialog returns kModalCancel so the modal still ends.
    // Otherwise the result is whatever the dialog set when 导出 was pressed.
    return [=](ModalDialog& m) {
      TExpAllFrm* dlg = DialogOf<TExpAllFrm>(m);
      EXPECT_NE(dlg, nullptr);
      if (!dlg) return kModalCancel;
      EXPECT_EQ(dlg->windowTitle().toStdString(), caption);
      EXPECT_EQ(Items(*dlg), items);
      // An empty rows list leaves every row unselected, so pressing 导出 copies nothing.
      for (int row : rows) dlg->lbObMc->item(row)->setSelected(true);
      dlg->bbtnBatch->click();
      return ModalResult(*dlg);
    };
  }
};

// ---------------------------------------------------------------- single document

TEST_F(ExportTest, SingleExportRefusals) {
  struct Case {
    // With root true the tree's first node, the library root, is selected. The root is not a
    // document, so it gets the same refusal as a folder.
    std::vector<std::string> select;  // empty with root false: nothing selected
    bool root;
    const char* message;
  };
  const Case cases[] = {
      {{}, false, "请选择您所要导出的文档！"},
      {{"财务"}, false, "呵呵！这不是文档，请选择您要导出的文档！"},
      {{"人事"}, false, "呵呵！这不是文档，请选择您要导出的文档！"},
      {{}, true, "呵呵！这不是文档，请选择您要导出的文档！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Clears the selection each round so that one case's selection cannot carry into the next.
    Tree()->SetSelected(nullptr);
    if (c.root) SelectRoot();
    if (!c.select.empty()) Select(c.select);
    ScriptedPrompts prompts;
    prompts.ExpectMessage(c.message);
    Command("N_ExpNowDoc");
    // Every refusal uses the same title and no icon.
    EXPECT_EQ(prompts.last().title, "Morv 提示");
    EXPECT_EQ(prompts.last().icon, MsgIcon::None);
  }
}

// The kind's extension is kept when the typed name already ends with it, in any letter case
// ("c.DOC" stays). A different extension gets the kind's extension appended after it: "g.doc" for
// an xls document becomes "g.doc.xls".
TEST_F(ExportTest, SingleExportAddsTheExtensionOnlyWhenTheNameLacksIt) {
  struct Case {
    std::vector<std::string> doc;
    std::string typed;    // below Outside()
    std::string written;  // below Outside()
  };
  const Case cases[] = {
      {{"说明"}, "a", "a.doc"},
      {{"说明"}, "b.doc", "b.doc"},
      {{"说明"}, "c.DOC", "c.DOC"},
      {{"说明"}, "d.doc.bak/e", "d.doc.bak/e"},  // the extension stands in a folder name
      {{"财务", "季度"}, "f", "f.xls"},
      {{"财务", "季度"}, "g.doc", "g.doc.xls"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Makes the folder that the "d.doc.bak/e" case writes into. The call is repeated every round
    // and must succeed even when the folder already exists.
    EXPECT_TRUE(CreateFolder(Outside() + "d.doc.bak"));
    Select(c.doc);
    ScriptedPrompts prompts;
    prompts.ExpectSaveFile(Outside() + c.typed);
    Command("N_ExpNowDoc");
    // Plant gives each document the content "<name> content". Matching it proves the stored file
    // itself was copied.
    EXPECT_EQ(ReadFile(Outside() + c.written), c.doc.back() + " content");
  }
}

// With the dialog cancelled, only the request is checked. The filter and the default file name
// come from the document's kind, the directory is the export folder, and overwrite confirmation is
// on.
TEST_F(ExportTest, SingleExportDialogSettings) {
  struct Case {
    std::vector<std::string> doc;
    const char* filter;
    const char* fileName;
  };
  const Case cases[] = {
      {{"说明"}, "Word文档(*.doc)|*.doc", "说明.doc"},
      {{"财务", "季度"}, "Excel文档(*.xls)|*.xls", "季度.xls"},
  };
  for (const Case& c : cases) {
    Select(c.doc);
    ScriptedPrompts prompts;
    prompts.ExpectSaveFile(std::nullopt);  // cancelled: nothing written
    Command("N_ExpNowDoc");
    const FileDialogRequest& r = prompts.last().file;
    EXPECT_EQ(r.title, "导出文档");
    EXPECT_EQ(r.directory, ExportDir());
    EXPECT_EQ(r.filter, c.filter);
    EXPECT_EQ(r.fileName, c.fileName);
    EXPECT_TRUE(r.confirmOverwrite);
  }
  // After both cancelled dialogs the export folder must still be empty.
  EXPECT_TRUE(fs::is_empty(ExportDir()));
}

// Documents of other kinds are exported with their own extension.
class ExportKindsTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    EXPECT_TRUE(CreateFolder(AppDir() + kExportFolder));
    // "便条." ends in a bare dot, so its stored file has no extension at all.
    Plant("扫描.pdf:1 便条.:2 预算.xlsx:3");
    OpenWindow();
  }
};

// The filter is named from the stored file's own extension. With no extension the all-files filter
// is used and the default name is bare ("便条"). A typed "c.XLSX" already matches ".xlsx" regardless
// of case, so nothing is added.
TEST_F(ExportKindsTest, SingleExportKeepsTheFilesExtension) {
  struct Case {
    const char* doc;
    const char* filter;
    const char* fileName;
    const char* typed;
    const char* written;
  };
  const Case cases[] = {
      {"扫描", "PDF 文件 (*.pdf)|*.pdf", "扫描.pdf", "a", "a.pdf"},
      {"便条", "所有文件 (*)|*", "便条", "b", "b"},
      {"预算", "XLSX 文件 (*.xlsx)|*.xlsx", "预算.xlsx", "c.XLSX", "c.XLSX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    NodeAt({c.doc})->SetSelected(true);
    ScriptedPrompts prompts;
    prompts.ExpectSaveFile(Outside() + c.typed);
    Command("N_ExpNowDoc");
    EXPECT_EQ(prompts.last().file.filter, c.filter);
    EXPECT_EQ(prompts.last().file.fileName, c.fileName);
    EXPECT_EQ(ReadFile(Outside() + c.written), std::string(c.doc) + " content");
  }
}

TEST_F(ExportTest, SingleExportOfAMissingFileIsReported) {
  // Removing the stored file makes the copy fail after the target has been chosen.
  fs::remove(DocPath("说明", 8, DtDoc));
  Select({"说明"});
  ScriptedPrompts prompts;
  // The failure text gives the target path, then the source path with the system's error text.
  prompts.ExpectSaveFile(Outside() + "x.doc")
      .ExpectMessage("导出文档失败！\n" + Outside() + "x.doc\n" + DocPath("说明", 8, DtDoc) +
                     ": No such file or directory");
  Command("N_ExpNowDoc");
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  // A failed copy leaves no partial target file behind.
  EXPECT_FALSE(FileExists(Outside() + "x.doc"));
}

// ---------------------------------------------------------------- the export dialog

TEST_F(ExportTest, FolderExportListsTheDocumentsBelowTheFolderTopDown) {
  // Documents are listed in tree order: a folder's own documents and subfolders in sequence, depth
  // first. Below 财务 that gives 合同 (id 5), then 下级's 合同 (id 6), then 季度. Each row shows the name
  // with the kind's extension, and an empty folder lists nothing.
  struct Case {
    std::vector<std::string> folder;  // empty: the root
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {{"财务"}, {"合同.doc", "合同.doc", "季度.xls"}},
      {{"财务", "下级"}, {"合同.doc"}},
      {{"人事"}, {}},
      {{}, {"合同.doc", "合同.doc", "季度.xls", "说明.doc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.empty() ? "root" : c.folder.back());
    if (c.folder.empty())
      SelectRoot();
    else
      Select(c.folder);
    ScriptedPrompts prompts;
    prompts.ExpectExec("TExpAllFrm", ExportRows("导出当前文件夹下文档", c.items, {}));
    Command("N_ExpFolder");
  }
  EXPECT_TRUE(fs::is_empty(ExportDir())) << "nothing selected, nothing copied";
}

TEST_F(ExportTest, FolderExportRefusesADocumentAndNeedsASelection) {
  {
    ScriptedPrompts prompts;  // nothing selected: nothing asked
    Tree()->SetSelected(nullptr);
    Command("N_ExpFolder");
  }
  Select({"说明"});
  ScriptedPrompts prompts;
  prompts.ExpectMessage("对不起！您选择的是文档，请您重新选择所要导出的文件夹！");
  Command("N_ExpFolder");
  EXPECT_EQ(prompts.last().title, "Morv 提示");
}

// Rows 0, 1 and 3 are chosen, so 季度 is left out. The first 合同 is copied, and the second then meets
// the file already written. Giving 合同 id 6 its own content shows which copy survived the answer.
TEST_F(ExportTest, WholeLibraryExportWithTheReplaceQuestionAnsweredBothWays) {
  // The two documents named 合同 export to the same name: the second asks.
  for (MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
    SCOPED_TRACE(answer == MsgAnswer::Yes ? "Yes" : "No");
    // The folder is emptied each round so the first answer's file cannot carry into the second
    // round.
    fs::remove_all(ExportDir());
    EXPECT_TRUE(CreateFolder(ExportDir()));
    const std::string target = ExportDir() + "合同.doc";
    WriteFile(DocPath("合同", 6, DtDoc), "the second 合同");
    ScriptedPrompts prompts;
    prompts
        .ExpectExec("TExpAllFrm",
                    ExportRows("导出当前所有文档", {"合同.doc", "合同.doc", "季度.xls", "说明.doc"}, {0, 1, 3}))
        .ExpectMessage("已经存在！", answer);
    Command("N_ExpAll");
    const auto& q = prompts.last();
    // ExpectMessage above is given only part of the question. The whole text, with the target path
    // and blank lines, is checked here.
    EXPECT_EQ(q.text, target + "\n\n已经存在！\n\n要替换它吗？");
    EXPECT_EQ(q.title, "Morv 提示");
    EXPECT_EQ(q.icon, MsgIcon::Warning);
    EXPECT_EQ(q.buttons, MsgButtons::YesNo);
    EXPECT_EQ(q.defaultAnswer, MsgAnswer::No);
    EXPECT_EQ(ReadFile(target), answer == MsgAnswer::Yes ? "the second 合同" : "合同 content");
    EXPECT_EQ(ReadFile(ExportDir() + "说明.doc"), "说明 content") << "the export goes on after the answer";
    EXPECT_FALSE(FileExists(ExportDir() + "季度.xls")) << "not selected";
  }
}

// All four rows are taken, and the answer No keeps the first 合同. The missing 季度 file is not
// reported when it fails. It is collected and told once, after 说明 has been copied.
TEST_F(ExportTest, AFailedCopyIsToldAtTheEndAndTheRestIsExported) {
  fs::remove(DocPath("季度", 7, DtXls));
  ScriptedPrompts prompts;
  prompts
      .ExpectExec("TExpAllFrm",
                  [](ModalDialog& m) {
                    TExpAllFrm* dlg = DialogOf<TExpAllFrm>(m);
                    dlg->rbAll->click();
                    dlg->bbtnBatch->click();
                    // Even with a failed copy, pressing 导出 closes the dialog with kModalOk.
                    EXPECT_EQ(ModalResult(*dlg), kModalOk) << "the dialog closes with OK after a failure too";
                    return ModalResult(*dlg);
                  })
      .ExpectMessage("已经存在！", MsgAnswer::No)
      .ExpectMessage("以下文档未能导出：\n" + DocPath("季度", 7, DtXls) + ": No such file or directory");
  Command("N_ExpAll");
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  EXPECT_EQ(ReadFile(ExportDir() + "合同.doc"), "合同 content");
  EXPECT_FALSE(FileExists(ExportDir() + "季度.xls"));
  EXPECT_EQ(ReadFile(ExportDir() + "说明.doc"), "说明 content") << "the rest after the failed copy";
}

// The folder chooser starts at the export folder, and the folder it returns becomes the dialog's
// target folder. Only row 3, 说明, is exported there.
TEST_F(ExportTest, TargetFolderComesFromTheChooser) {
  const std::string elsewhere = Outside() + "目标";
  EXPECT_TRUE(CreateFolder(elsewhere));
  ScriptedPrompts prompts;
  prompts
      .ExpectExec("TExpAllFrm",
                  [&](ModalDialog& m) {
                    TExpAllFrm* dlg = DialogOf<TExpAllFrm>(m);
                    EXPECT_EQ(dlg->dlb->Folder(), ExportDir());
                    dlg->dlb->btnChoose->click();
                    EXPECT_EQ(dlg->dlb->Folder(), elsewhere);
                    dlg->lbObMc->item(3)->setSelected(true);
                    dlg->bbtnBatch->click();
                    return ModalResult(*dlg);
                  })
      .ExpectFolder(elsewhere);
  Command("N_ExpAll");
  // asked()[0] is the export dialog itself, so [1] is the chooser's request.
  EXPECT_EQ(prompts.asked()[1].file.directory, ExportDir()) << "the chooser starts at the current folder";
  EXPECT_EQ(ReadFile(elsewhere + "/说明.doc"), "说明 content");
}

TEST_F(ExportTest, DialogShowsItsCaptionsAndSelectionButtons) {
  // Built directly on the current library rather than through a command, so only its fixed
  // captions and widgets are checked.
  TExpAllFrm dlg(App().CurLib.get());
  EXPECT_EQ(dlg.windowTitle(), "导出所有文档");
  EXPECT_EQ(dlg.lblSay->text(), "按Ctrl  或 Shift 键选择多项");
  EXPECT_EQ(dlg.lblSay->palette().color(QPalette::WindowText), QColor(128, 0, 0));
  EXPECT_EQ(dlg.lbObMc->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(dlg.GroupBox1->title(), "导出位置");
  EXPECT_EQ(dlg.rbAll->text(), "全部选中");
  EXPECT_EQ(dlg.rbAllNo->text(), "全部不选");
  EXPECT_EQ(dlg.rbFan->text(), "反选");
  EXPECT_EQ(dlg.bbtnBatch->text(), "导出");
  EXPECT_TRUE(dlg.bbtnBatch->isDefault());
  EXPECT_EQ(dlg.BitBtn1->text(), "退出");
  dlg.BitBtn1->click();
  // 退出 closes the dialog with kModalNo.
  EXPECT_EQ(ModalResult(dlg), kModalNo);
}

}  // namespace
