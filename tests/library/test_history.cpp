// Undo and redo of every command of the core: an undo leaves records, ids, counter
// and document files exactly as before the step, a redo exactly as after it, and
// each is told to the library's record listener.
#include <filesystem>
#include <functional>

#include "library/docfiles.h"
#include "library/nodeops.h"
#include "library/recyclebin.h"
#include "library/transfer.h"
#include "libraryfixture.h"
#include "platform/fsops.h"
#include "recordmirror.h"
#include "scriptedprompts.h"

namespace {

namespace fs = std::filesystem;

// Everything an undo must bring back, in one line: the tree, every document file
// with its content, and the counter (or that there is none).
std::string State(LibrarySample& t) {
  // One string makes every difference after an undo or redo show up in a single comparison.
  std::string state = t.Tree() + " |";
  for (const std::string& name : t.Files()) state += " " + name + "=" + ReadFile(t.lib.Folder() + name);
  // Counter() is read only when the attribute object exists, because calling it would attach one
  // and change the state.
  const TVrOb* att = t.Top().AttOb.get();
  return state + " | " + (att ? "counter " + std::to_string(t.lib.Counter()) : std::string("no counter"));
}

// A small library of another name beside the sample: 资料(图纸:3).
std::unique_ptr<Library> OtherLibrary(LibrarySample& t) {
  // This second library shares the sample's data folder and has a file for its one document.
  auto other = std::make_unique<Library>("乙", t.folders.DataDir(), nullptr);
  TCodeOb& folder = t.AddFolder(other->Records(), "资料");
  folder.ChildList->AddOb(NewDocRecord("图纸", DtDoc, 3));
  WriteFile(other->Folder() + "图纸_3.doc", "乙的图纸");
  return other;
}

struct Case {
  const char* caption;  // of the step, as undo names it
  std::function<void(LibrarySample&)> setup;
  std::function<void(LibrarySample&)> run;
  std::string tree;  // after the step
};

void NoSetup(LibrarySample&) {}

// Trees use "name:id" for documents and "name(children)" for folders. The sample's counter makes 8
// the next id, and a library without a counter starts at 1. A drop copy keeps id 5, so both
// records name one file. A paste and a copy from another library allocate new ids. The copy from
// another library wraps the records in a folder named after it.
const Case kCases[] = {
    {"新建文件夹「新」", NoSetup, [](LibrarySample& t) { AddFolder(t.lib, &t.Rec("人事"), "新"); },
     "财务(合同:5 季度:6) 人事(新()) 说明:7"},
    {"插入文件夹「插」", NoSetup, [](LibrarySample& t) { InsertFolder(t.lib, t.Top(), 1, "插"); },
     "财务(合同:5 季度:6) 插 人事 说明:7"},
    {"导入「报告」", NoSetup, [](LibrarySample& t) { ImportDocument(t.lib, &t.Rec("财务"), t.Outside("报告.doc")); },
     "财务(合同:5 季度:6 报告:8) 人事 说明:7"},
    {"导入「a」", NoSetup, [](LibrarySample& t) { InsertDocument(t.lib, t.Top(), 2, t.Outside("a.xls")); },
     "财务(合同:5 季度:6) 人事 a:8 说明:7"},
    {"批量导入 2 个文档",
     // The counter's file is in the way: the import writes over it and the undo brings it back.
     [](LibrarySample& t) {
       t.Outside("a.doc", "A");
       t.Outside("b.xls", "B");
       // This file is at the path the import will give "a", so undo must bring back "left over".
       WriteFile(t.DocPath("a", 8, DtDoc), "left over");
     },
     [](LibrarySample& t) {
       ImportBatch(t.lib, &t.Rec("人事"), t.tmp.Root() + "outside/", {"a.doc", "b.xls"});
     },
     "财务(合同:5 季度:6) 人事(a:8 b:9) 说明:7"},
    {"新建文档「空」", NoSetup,
     [](LibrarySample& t) { AddBlankDocument(t.lib, nullptr, DtXls, "空", t.folders.TemplateFile(DtXls)); },
     "财务(合同:5 季度:6) 人事 说明:7 空:8"},
    {"新建文档「空」",
     // A library that never had a counter gets one.
     [](LibrarySample& t) { t.Top().AttOb.reset(); },
     [](LibrarySample& t) { AddBlankDocument(t.lib, nullptr, DtDoc, "空", t.folders.TemplateFile(DtDoc)); },
     "财务(合同:5 季度:6) 人事 说明:7 空:1"},
    {"插入文档「表」", NoSetup,
     [](LibrarySample& t) { InsertBlankDocument(t.lib, t.Top(), 0, DtXls, "表", t.folders.TemplateFile(DtXls)); },
     "表:8 财务(合同:5 季度:6) 人事 说明:7"},
    {"重命名「合同」", NoSetup, [](LibrarySample& t) { RenameNode(t.lib, t.Rec("财务", "合同"), "协议"); },
     "财务(协议:5 季度:6) 人事 说明:7"},
    {"重命名「说明」",
     // A file another record names stays: the renamed record takes a new id and a copy.
     [](LibrarySample& t) { t.AddDoc(*t.Rec("财务").ChildList, "说明", DtDoc, 7, false); },
     [](LibrarySample& t) { RenameNode(t.lib, t.Rec("说明"), "备注"); }, "财务(合同:5 季度:6 说明:7) 人事 备注:8"},
    {"重命名「财务」", NoSetup, [](LibrarySample& t) { RenameNode(t.lib, t.Rec("财务"), "账目"); },
     "账目(合同:5 季度:6) 人事 说明:7"},
    {"删除「财务」", NoSetup, [](LibrarySample& t) { DeleteNode(t.lib, t.Top(), 0); }, "人事 说明:7"},
    {"删除「说明」", [](LibrarySample& t) { t.AddDoc(*t.Rec("财务").ChildList, "说明", DtDoc, 7, false); },
     [](LibrarySample& t) { DeleteNode(t.lib, t.Top(), 2); }, "财务(合同:5 季度:6 说明:7) 人事"},
    {"上移「说明」", NoSetup, [](LibrarySample& t) { MoveNode(t.lib, t.Top(), 2, -1); },
     "财务(合同:5 季度:6) 说明:7 人事"},
    {"下移「合同」", NoSetup, [](LibrarySample& t) { MoveNode(t.lib, *t.Rec("财务").ChildList, 0, 1); },
     "财务(季度:6 合同:5) 人事 说明:7"},
    {"粘贴「财务」", NoSetup,
     [](LibrarySample& t) {
       Clipboard clip;
       CopyToClipboard(clip, t.lib, t.Rec("财务"));
       Paste(t.lib, clip, ChildrenOf(t.lib, &t.Rec("人事")), -1);
     },
     "财务(合同:5 季度:6) 人事(财务(合同:8 季度:9)) 说明:7"},
    {"移动「说明」", NoSetup,
     [](LibrarySample& t) { MoveByDrop(t.lib, t.Top(), 2, *t.Rec("财务").ChildList, &t.Rec("财务", "季度"), false); },
     "财务(合同:5 说明:7 季度:6) 人事"},
    {"复制「合同」", NoSetup,
     [](LibrarySample& t) {
       // The final true makes the drop a copy rather than a move.
       MoveByDrop(t.lib, *t.Rec("财务").ChildList, 0, ChildrenOf(t.lib, &t.Rec("人事")), nullptr, true);
     },
     "财务(合同:5 季度:6) 人事(合同:5) 说明:7"},
    {"复制「乙」", NoSetup, [](LibrarySample& t) { CopyFromLibrary(t.lib, *OtherLibrary(t), nullptr, t.Top()); },
     "财务(合同:5 季度:6) 人事 说明:7 乙(资料(图纸:8))"},
};

// For each case, exactly the state before the step returns on undo and exactly the state after
// returns on redo. The record listener must agree at every point, and the library stays modified
// at the end.
TEST(History, EachCommandIsUndoneAndRedoneWithRecordsCounterAndFiles) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.caption);
    LibrarySample t;
    t.MakeSample();
    c.setup(t);
    const std::string before = State(t);
    ASSERT_FALSE(t.lib.Steps().CanUndo());
    // The mirror is made after setup, so it starts from the setup's records and follows only the
    // step, its undo and its redo.
    RecordMirror mirror(t.lib);
    c.run(t);
    const std::string after = State(t);
    // Tree() is compared alone as well, so a failure shows which step built the wrong tree.
    EXPECT_EQ(t.Tree(), c.tree);
    EXPECT_EQ(mirror.Difference(), "");
    ASSERT_TRUE(t.lib.Steps().CanUndo());
    EXPECT_EQ(t.lib.Steps().UndoCaption(), c.caption);
    // Twice back and forth: what an undo moved aside serves the redo and the next undo.
    for (int round = 0; round < 2; ++round) {
      t.lib.Steps().Undo(t.lib);
      EXPECT_EQ(State(t), before);
      EXPECT_EQ(mirror.Difference(), "");
      EXPECT_FALSE(t.lib.Steps().CanUndo());
      EXPECT_EQ(t.lib.Steps().RedoCaption(), c.caption);
      t.lib.Steps().Redo(t.lib);
      EXPECT_EQ(State(t), after);
      EXPECT_EQ(mirror.Difference(), "");
      EXPECT_FALSE(t.lib.Steps().CanRedo());
    }
    // The library remains modified even though the redo returns the step's own result.
    EXPECT_TRUE(t.lib.Modified());
  }
}

class HistoryTest : public LibraryTest {
 protected:
  // Each test of this fixture starts from the sample tree.
  void SetUp() override { MakeSample(); }
};

TEST_F(HistoryTest, StepsAreUndoneLastFirstAndANewStepEndsTheRedo) {
  const std::string sample = State(*this);
  // :: selects the library command, because the fixture's own AddFolder member would otherwise
  // hide it.
  TCodeOb* folder = ::AddFolder(lib, nullptr, "新");
  ImportDocument(lib, folder, Outside("报告.doc"));
  // 新 was appended at index 3 and is moved up one.
  MoveNode(lib, Top(), 3, -1);
  RenameNode(lib, Rec("新", "报告"), "总结");
  DeleteNode(lib, Top(), 0);
  const std::string last = State(*this);
  EXPECT_EQ(Tree(), "人事 新(总结:8) 说明:7");

  while (lib.Steps().CanUndo()) lib.Steps().Undo(lib);
  EXPECT_EQ(State(*this), sample);
  while (lib.Steps().CanRedo()) lib.Steps().Redo(lib);
  EXPECT_EQ(State(*this), last);

  lib.Steps().Undo(lib);
  lib.Steps().Undo(lib);
  // The two undos take back the delete and then the rename, so the rename is next to redo under
  // its old name.
  EXPECT_EQ(lib.Steps().RedoCaption(), "重命名「报告」");
  ::AddFolder(lib, nullptr, "另");
  // A new step drops whatever was left to redo.
  EXPECT_FALSE(lib.Steps().CanRedo());
  EXPECT_EQ(lib.Steps().UndoCaption(), "新建文件夹「另」");
}

// A blank folder name, moving the first record up, an empty new name and an import of a missing
// file each change nothing. None of them leaves a step, and Undo then returns nullptr.
TEST_F(HistoryTest, ACommandThatChangesNothingIsNoStep) {
  ScriptedPrompts prompts;
  ::AddFolder(lib, nullptr, "  ");
  MoveNode(lib, Top(), 0, -1);
  RenameNode(lib, Rec("说明"), "");
  prompts.ExpectMessage("导入文件失败，请重新新增文档");
  ImportDocument(lib, &Rec("人事"), tmp.Root() + "nowhere.doc");
  EXPECT_FALSE(lib.Steps().CanUndo());
  EXPECT_EQ(lib.Steps().UndoCaption(), "");
  EXPECT_EQ(lib.Steps().Undo(lib), nullptr);
}

// Undo and Redo return the record to show. Undoing the delete returns the restored 说明, and redoing
// it returns nullptr because the record is gone.
TEST_F(HistoryTest, UndoAndRedoAnswerTheRecordToShow) {
  MoveNode(lib, Top(), 0, 1);
  EXPECT_EQ(lib.Steps().Undo(lib), &Rec("财务"));
  EXPECT_EQ(lib.Steps().Redo(lib), &Rec("财务"));
  DeleteNode(lib, Top(), 2);
  const TCodeOb* restored = lib.Steps().Undo(lib);
  EXPECT_EQ(restored, &Rec("说明"));
  EXPECT_EQ(lib.Steps().Redo(lib), nullptr);
}

TEST(HistoryHeld, WhatWasMovedAsideGoesWhenTheHistoryEndsAndAKilledProgramsHeldFilesToo) {
  LibrarySample t;
  t.MakeSample();
  // This folder in the bin folder stands for files held by a program that never ended its history.
  const std::string stale = t.lib.BinFolder() + ".undo-999999999-1/";
  WriteFile(stale + "1", "held by a killed program");
  std::string bin;
  {
    Library lib("甲", t.folders.DataDir(), nullptr);
    bin = lib.BinFolder();
    // Opening the library already removes the earlier held folder.
    EXPECT_FALSE(fs::exists(stale));
    AddBlankDocument(lib, nullptr, DtDoc, "空", t.folders.TemplateFile(DtDoc));
    lib.Steps().Undo(lib);
    EXPECT_FALSE(fs::exists(t.DocPath("空", 1, DtDoc)));
  }
  // rfind with position 0 tests for the ".undo-" prefix. Once the library is gone, no held folder
  // remains in its bin.
  for (const std::string& name : FolderEntries(bin)) EXPECT_NE(name.rfind(".undo-", 0), 0u) << name;
}

}  // namespace
