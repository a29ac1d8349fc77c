// Changes that another program makes to the catalogue file or to the open library's
// file are noticed before this program writes over them: the user overwrites, keeps
// both (a merge of the catalogue, a copy of the library) or reads the file again, and
// no library is lost either way. A change of the open library's file shows at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <filesystem>

#include "mainwindow/mainwindow.h"
#include "scriptedprompts.h"
#include "shelltestsupport.h"
#include "store/storefile.h"

namespace fs = std::filesystem;

namespace {

using NameList = std::vector<std::string>;

class OutsideChangesTest : public AppFolderTest {
 protected:
  void TearDown() override {
    frame_.reset();
    AppFolderTest::TearDown();
  }
  // The main window on the application folder with library 甲 ({"旧"}, its document
  // file beside) open in the workspace.
  TMainFrm& OpenLibrary() {
    WriteLibraryFile("甲", {"旧"});
    WriteFile(LibraryFolder("甲") + "旧_1.doc", "old");
    WriteCatalogueFile({"甲"});
    frame_ = std::make_unique<TMainFrm>(AppDir());
    frame_->OpenLibraryAgain("甲");
    EXPECT_NE(App().TxtFrm, nullptr);
    return *frame_;
  }
  bool NoticeShown() const { return !frame_->StatusPanel2->isHidden(); }

  std::unique_ptr<TMainFrm> frame_;
};

TEST_F(OutsideChangesTest, ACatalogueChangedOnDiskBeforeTheExitIsNeverWrittenOverUnasked) {
  struct Case {
    const char* answer;
    NameList written;
  } cases[] = {
      {"覆盖", {"丙", "甲"}},
      {"合并", {"丙", "乙", "甲"}},
      {"重新载入", {"乙", "甲"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    for (const char* name : {"甲", "乙", "丙"}) MakeLibraryFiles(name);
    WriteCatalogueFile({"甲"});
    frame_ = std::make_unique<TMainFrm>(AppDir());
    // This program makes library 丙 while another adds 乙 to the catalogue file.
    App().GcList->Add("丙");
    WriteCatalogueFile({"乙", "甲"});
    ScriptedPrompts prompts;
    prompts.ExpectChoice("信息库列表文件在本程序读取之后已被其他程序修改", c.answer);
    frame_->mmSaveExitClick();
    EXPECT_EQ(prompts.last().choices, (NameList{"覆盖", "合并", "重新载入"}));
    EXPECT_EQ(NamesInFile(CatalogueFile()), c.written);
    for (const char* name : {"甲", "乙", "丙"}) EXPECT_TRUE(fs::exists(LibraryFile(name))) << name;
    frame_.reset();
  }
}

TEST_F(OutsideChangesTest, SavingOverALibraryChangedOnDiskAsks) {
  struct Case {
    const char* answer;
    NameList fileHolds;  // 甲.xxk afterwards
    std::string open;    // the library open afterwards
    NameList openHolds;  // its records
  } cases[] = {
      {"覆盖", {"旧", "本机"}, "甲", {"旧", "本机"}},
      {"另存为副本", {"新"}, "甲 (2)", {"旧", "本机"}},
      {"重新载入", {"新"}, "甲", {"新"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    TMainFrm& frame = OpenLibrary();
    auto record = std::make_unique<TCodeOb>();
    record->Mc = "本机";
    App().CurLib->Records().AddOb(std::move(record));
    App().CurLib->MarkModified();
    WriteLibraryFile("甲", {"新"});
    ScriptedPrompts prompts;
    prompts.ExpectChoice("信息库「甲」的文件在本程序读取之后已被其他程序修改", c.answer);
    frame.tbSaveClick();
    EXPECT_EQ(prompts.last().choices, (NameList{"覆盖", "另存为副本", "重新载入"}));
    EXPECT_NE(prompts.last().text.find("另存为「甲 (2)」"), std::string::npos);
    EXPECT_EQ(RecordNamesInFile(LibraryFile("甲")), c.fileHolds);
    ASSERT_NE(App().CurLib, nullptr);
    EXPECT_EQ(App().CurLib->Name(), c.open);
    EXPECT_EQ(RecordNames(*App().CurLib), c.openHolds);
    EXPECT_FALSE(App().CurLib->Modified() && c.open != "甲") << "the copy opened as written";
    if (c.open == "甲 (2)") {
      EXPECT_EQ(RecordNamesInFile(LibraryFile("甲 (2)")), (NameList{"旧", "本机"}));
      EXPECT_EQ(ReadFile(LibraryFolder("甲 (2)") + "旧_1.doc"), "old") << "the copy's documents open";
      EXPECT_EQ(Names()[0], "甲 (2)") << "the copy is listed";
    }
    // Whatever was chosen, the next save asks nothing.
    frame.tbSaveClick();
    frame_.reset();
    App().CurLib.reset();
    fs::remove_all(DataDir());
    fs::create_directories(DataDir());
  }
}

// A copy whose document folder cannot be made (a file stands in its place, which
// stops every user) is saved and listed all the same, and the failure is told.
TEST_F(OutsideChangesTest, ACopyWhoseDocumentsCannotBeCopiedIsToldAndListed) {
  TMainFrm& frame = OpenLibrary();
  App().CurLib->MarkModified();
  WriteLibraryFile("甲", {"新"});
  WriteFile(DataDir() + "甲 (2)", "in the way");
  ScriptedPrompts prompts;
  prompts.ExpectChoice("信息库「甲」的文件在本程序读取之后已被其他程序修改", "另存为副本")
      .ExpectMessage("信息库“甲 (2)”的文档文件夹未能完整复制：\n" + DataDir() + "甲 (2): Not a directory");
  frame.tbSaveClick();
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  EXPECT_EQ(RecordNamesInFile(LibraryFile("甲 (2)")), (NameList{"旧"}));
  EXPECT_EQ(Names()[0], "甲 (2)") << "the copy is listed";
  EXPECT_EQ(RecordNamesInFile(LibraryFile("甲")), (NameList{"新"}));
}

TEST_F(OutsideChangesTest, TheOpenLibraryReplacedOnDiskIsToldAtOnceAndReadAgainOnRequest) {
  TMainFrm& frame = OpenLibrary();
  // This program's own save is no change from outside.
  frame.tbSaveClick();
  frame.LibraryFileChanged(LibraryFile("甲"));
  EXPECT_FALSE(NoticeShown());

  WriteLibraryFile("甲", {"新"});
  // The watch on the file tells it as soon as the event loop runs.
  QElapsedTimer waited;
  waited.start();
  while (!NoticeShown() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(NoticeShown());
  EXPECT_EQ(frame.StatusPanel2->text().toStdString(), "信息库文件已被其他程序修改");

  // The question comes when the window is next activated.
  App().ActivateMode = Activation::Nothing;
  ScriptedPrompts prompts;
  prompts.ExpectMessage("信息库「甲」的文件已被其他程序修改，是否重新载入？", MsgAnswer::Yes);
  frame.FormActivate();
  EXPECT_EQ(prompts.last().defaultAnswer, MsgAnswer::Yes) << "nothing unsaved here";
  EXPECT_EQ(RecordNames(*App().CurLib), NameList{"新"});
  EXPECT_FALSE(NoticeShown());
  frame.FormActivate();  // asked once only
}

}  // namespace
