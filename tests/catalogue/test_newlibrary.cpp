// The new library dialog: its name checks and what it creates.
#include <gtest/gtest.h>

#include <QTest>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "catalogue/newlibrary.h"
#include "platform/fsops.h"
#include "scriptedprompts.h"
#include "shell/labelededit.h"
#include "shell/modal.h"
#include "shelltestsupport.h"
#include "store/storefile.h"

namespace fs = std::filesystem;

namespace {

// A fresh dialog is made for each test. TearDown destroys it before the base class tears down the
// app folder.
class NewLibraryTest : public AppFolderTest {
 protected:
  // Types the name into the dialog and presses OK; the dialog's result.
  void SetUp() override {
    AppFolderTest::SetUp();
    frm = std::make_unique<TNewGcFrm>();
  }
  void TearDown() override {
    frm.reset();
    AppFolderTest::TearDown();
  }
  // Types the name and runs OK's handler (also for a blank name, whose button is
  // disabled: the handler checks on its own).
  int Create(const std::string& name) {
    // The result is cleared first. Otherwise a refused name, tried after an accepted one, would
    // still report the earlier kModalOk.
    frm->setResult(0);
    frm->GcMcLedt->setText(QString::fromStdString(name));
    frm->bbtnOkClick();
    return ModalResult(*frm);
  }
  std::unique_ptr<TNewGcFrm> frm;
};

TEST_F(NewLibraryTest, StartsWithItsNameAndOkEnabled) {
  EXPECT_EQ(frm->windowTitle().toStdString(), "新建信息库");
  EXPECT_EQ(frm->GcMcLedt->text().toStdString(), "新建信息库");
  EXPECT_EQ(frm->GcMcLedt->EditLabel()->text().toStdString(), "信息库名称：");
  EXPECT_TRUE(frm->bbtnOk->isEnabled());
  EXPECT_TRUE(frm->bbtnOk->isDefault());
}

// The name offered is selected as the dialog opens: typing replaces it.
TEST_F(NewLibraryTest, TypingAtOnceReplacesTheNameOffered) {
  frm->show();
  frm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
  // The offered name is selected once the window is active, so the typed keys replace it and the
  // text becomes exactly "Work".
  QTest::keyClicks(frm->GcMcLedt->Edit(), "Work");
  EXPECT_EQ(frm->GcMcLedt->text().toStdString(), "Work");
}

TEST_F(NewLibraryTest, OkFollowsWhetherTheNameIsBlank) {
  // Text of spaces alone counts as blank. " a " enables OK because it holds a non-blank character.
  const std::vector<std::pair<std::string, bool>> cases = {{"", false}, {"   ", false}, {" a ", true}, {"甲", true}};
  for (const auto& [text, enabled] : cases) {
    frm->GcMcLedt->setText(QString::fromStdString(text));
    EXPECT_EQ(frm->bbtnOk->isEnabled(), enabled) << "\"" << text << "\"";
  }
}

TEST_F(NewLibraryTest, CreatesFileFolderAndFirstEntry) {
  ScriptedPrompts prompts;
  ASSERT_EQ(Create("A"), kModalOk);
  ASSERT_EQ(Create("B"), kModalOk);
  // Names() lists the newest library first: B, then A.
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "A"}));
  EXPECT_TRUE(fs::is_directory(LibraryFolder("A")));
  TCodeList library;
  ASSERT_TRUE(LoadFile(library, LibraryFile("B"), false));
  EXPECT_EQ(library.Count(), 0);
  // A newly created library file holds no records and no attribute object.
  EXPECT_EQ(library.GetAttOb(), nullptr);
  // Entry 0 is B, the latest library created.
  const TGcOb* entry = App().GcList->Entry(0);
  EXPECT_EQ(entry->Id, 0);
  EXPECT_GT(entry->CreDate, 40000.0);  // created now, not at the epoch
  EXPECT_EQ(NamesInFile(CatalogueFile()), Names()) << "written at once, not only at the end";
}

TEST_F(NewLibraryTest, KeepsBlanksAroundTheName) {
  ScriptedPrompts prompts;
  ASSERT_EQ(Create(" 甲 "), kModalOk);
  // The blanks around the name are kept both in the list and in the library's file name.
  EXPECT_EQ(Names(), (std::vector<std::string>{" 甲 "}));
  EXPECT_TRUE(FileExists(LibraryFile(" 甲 ")));
}

TEST_F(NewLibraryTest, RefusesBadNamesAndStaysOpen) {
  std::string chinese;  // 84 characters of three bytes: with ".xxk" 256 bytes
  for (int i = 0; i < 84; ++i) chinese += "库";
  const std::vector<std::pair<std::string, std::string>> cases = {{"  ", "信息库名为非法值!"},
                                                                  {"a/b", "信息库名为非法值!"},
                                                                  {"a\\b", "信息库名为非法值!"},
                                                                  {"a|b", "信息库名为非法值!"},
                                                                  {".", "信息库名为非法值!"},
                                                                  {"..", "信息库名为非法值!"},
                                                                  {std::string(252, 'n'), "信息库名太长"},
                                                                  {chinese, "信息库名太长"}};
  for (const auto& [name, message] : cases) {
    ScriptedPrompts prompts;
    prompts.ExpectMessage(message);
    EXPECT_NE(Create(name), kModalOk) << name;
    // Checking that a prompt was asked keeps prompts.last() from being read on an empty list.
    ASSERT_FALSE(prompts.asked().empty());
    EXPECT_EQ(prompts.last().title, "Morv 提示");
    EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  }
  // After every refusal, nothing is listed and nothing is created in the data folder.
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(DataDir()), fs::directory_iterator()), 0);
}

TEST_F(NewLibraryTest, RefusesAnExistingLibraryAndKeepsTheFocusOnTheName) {
  ScriptedPrompts prompts;
  // The first call creates the name, and the second, with the same name, is refused. Focus returns
  // to the edit so the name can be retyped.
  ASSERT_EQ(Create("新建信息库"), kModalOk);
  prompts.ExpectMessage("此信息库存在，请用其他信息库");
  EXPECT_NE(Create("新建信息库"), kModalOk);
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  EXPECT_EQ(frm->focusWidget(), frm->GcMcLedt->Edit());
  EXPECT_EQ(Names().size(), 1u);
}

TEST_F(NewLibraryTest, UsesAFolderLeftBehind) {
  // A folder already holding old.doc is reused when 旧 is created, and its file is left untouched.
  WriteFile(LibraryFolder("旧") + "old.doc", "old");
  ScriptedPrompts prompts;
  ASSERT_EQ(Create("旧"), kModalOk);
  EXPECT_EQ(ReadFile(LibraryFolder("旧") + "old.doc"), "old");
}

TEST_F(NewLibraryTest, AFailedWriteIsToldAndNothingIsListed) {
  // A folder sitting at the library file's path makes the write fail. The message expected is that
  // path, and no entry is listed.
  fs::create_directories(LibraryFile("甲") + "/x");  // a folder in the way of the library file
  ScriptedPrompts prompts;
  prompts.ExpectMessage(LibraryFile("甲"));
  EXPECT_NE(Create("甲"), kModalOk);
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  EXPECT_TRUE(Names().empty());
}

TEST_F(NewLibraryTest, TheKeyFilterRefusesTypedIllegalCharacters) {
  frm->GcMcLedt->setText("");
  ScriptedPrompts prompts;
  prompts.ExpectMessage("该处不能输入 \\、/、:、*、?、<、>、| 等非法字符");
  for (const char* key : {"a", "*", "b"}) {
    // Each event carries key code 0 and only its text, so the filter judges the typed character.
    // "*" is dropped with one message titled 提示, leaving "ab".
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
    QApplication::sendEvent(frm->GcMcLedt->Edit(), &press);
  }
  EXPECT_EQ(frm->GcMcLedt->text().toStdString(), "ab");
  EXPECT_EQ(prompts.last().title, "提示");
}

}  // namespace
