/*
 * Tests the help commands and the shipped guide. OpenHelp prefers help.chm in ResourceDir and
 * falls back to help/index.html. When neither is a regular file it warns with the guide's path,
 * and when the desktop cannot open the file it warns with the path and a reason. The home page and
 * mail commands hand their addresses to the desktop through ScriptedPrompts and warn on failure. A
 * last test builds the main window, the ledger and a workspace over an in-memory library, then
 * checks that every caption a user can reach appears in the guide from the source tree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <map>
#include <regex>
#include <sstream>

#include "catalogue/ledger.h"
#include "mainwindow/helpcommands.h"
#include "mainwindow/mainwindow.h"
#include "qtapp.h"
#include "scriptedprompts.h"
#include "shell/appstate.h"
#include "shell/desktophints.h"
#include "shelltestsupport.h"
#include "workspace/openworkspace.h"
#include "workspace/workspacewindow.h"

namespace fs = std::filesystem;

namespace {

class HelpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureQtApp(); }
  void SetUp() override {
    // Resets App() before setting both folders, because the reset clears them.
    App().Reset();
    // The help ships with the program, apart from the user's data (an installed copy).
    App().AppDir = dir_.Root() + "data/";
    // ResourceDir is the temporary root and AppDir a subfolder of it, so the tests show that help
    // is looked up in ResourceDir.
    App().ResourceDir = dir_.Root();
  }
  void TearDown() override { App().Reset(); }

  // Only the file's existence matters; its content is never read.
  void Make(const std::string& relative) { WriteFile(dir_.Path(relative), "help"); }

  TempDir dir_;
};

TEST_F(HelpTest, OpensTheHelpFileBesideTheProgram) {
  // With both present the compiled help file wins.
  Make("help.chm");
  Make("help/index.html");
  ScriptedPrompts prompts;
  prompts.ExpectShell("help.chm");
  OpenHelp();
  // The full path is checked here, because the expectation above names only the file.
  EXPECT_EQ(prompts.last().text, App().ResourceDir + "help.chm");
}

TEST_F(HelpTest, WithoutTheHelpFileOpensTheShippedGuide) {
  Make("help/index.html");
  ScriptedPrompts prompts;
  prompts.ExpectShell("index.html");
  OpenHelp();
  EXPECT_EQ(prompts.last().text, App().ResourceDir + "help/index.html");
}

TEST_F(HelpTest, WithNoHelpAtAllTheMessageNamesWhereTheGuideBelongs) {
  // A folder with the compiled help's name is skipped. Since index.html is also missing, the
  // warning names the guide's path, not the .chm.
  fs::create_directories(dir_.Path("help.chm"));  // a folder of that name is no help file
  ScriptedPrompts prompts;
  prompts.ExpectMessage("找不到帮助文档：\n" + App().ResourceDir + "help/index.html");
  OpenHelp();
  EXPECT_EQ(prompts.last().icon, MsgIcon::Warning);
}

TEST_F(HelpTest, AHelpFileTheDesktopCannotOpenIsToldWithItsPath) {
  Make("help.chm");
  ScriptedPrompts prompts;
  prompts.ExpectShell("help.chm", false)
      .ExpectMessage("帮助文档无法打开：\n" + App().ResourceDir + "help.chm\n" + DefaultProgramReason(kNoBrowserHint));
  OpenHelp();
  EXPECT_EQ(prompts.last().icon, MsgIcon::Warning);
}

TEST_F(HelpTest, OnlineHelpAndMailOpenTheMakersAddresses) {
  struct Case {
    void (*command)();
    std::string target, failure, title;
  } cases[] = {
      {OpenHomePage, HomePageAddress(), "无法打开浏览器。\n" + DefaultProgramReason(kNoBrowserHint), "错误"},
      {WriteMailToMaker, std::string("mailto:") + MailAddress(),
       "无法打开邮件程序。\n" + DefaultProgramReason(kNoMailHint), "错误"},
  };
  // Each command runs twice: once with the shell succeeding, and once with it failing so a warning
  // follows.
  for (const Case& c : cases) {
    {
      ScriptedPrompts prompts;
      prompts.ExpectShell(c.target, true);
      c.command();
      EXPECT_EQ(prompts.last().text, c.target);
      // A success produces exactly one request and no message.
      EXPECT_EQ(prompts.asked().size(), 1u);
    }
    ScriptedPrompts prompts;
    prompts.ExpectShell(c.target, false).ExpectMessage(c.failure);
    c.command();
    EXPECT_EQ(prompts.last().text, c.failure);
    EXPECT_EQ(prompts.last().title, c.title);
    EXPECT_EQ(prompts.last().icon, MsgIcon::Warning);
    EXPECT_EQ(prompts.last().buttons, MsgButtons::Ok);
  }
}

TEST_F(HelpTest, TheHomePageIsAWebAddressAndTheMailAnAddress) {
  EXPECT_EQ(std::string(HomePageAddress()).rfind("https://", 0), 0u);
  const std::string mail = MailAddress();
  EXPECT_NE(mail.find('@'), std::string::npos);
  // The mail address must contain no colon because callers prepend "mailto:" themselves.
  EXPECT_EQ(mail.find(':'), std::string::npos);
}

// The guide that ships in the application folder, as written in the sources.
std::string ShippedGuide() {
  // Reads from the source tree named by PELLICO_SOURCE_DIR. A missing file yields an empty string,
  // which the ASSERT in the guide test catches.
  std::ifstream in(fs::path(PELLICO_SOURCE_DIR) / "assets/help/index.html");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A caption as a reader sees it: no mnemonic marker, blanks run together.
std::string Readable(const QString& caption) {
  QString text = caption;
  // Removing '&' drops mnemonic markers, and simplified() trims the caption and collapses inner
  // whitespace to single spaces.
  text.remove('&');
  return text.simplified().toStdString();
}

// Each item's caption is pushed before the captions of its submenu, and separators are skipped.
void CollectMenu(const QMenu* menu, std::vector<std::string>& captions) {
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    captions.push_back(Readable(action->text()));
    if (action->menu()) CollectMenu(action->menu(), captions);
  }
}

class HelpGuideTest : public AppFolderTest {};

// Every command a user can reach is explained: the menu bar, the tool bar (by the
// names a screen reader gives its buttons), the ledger and both context menus of
// the workspace.
TEST_F(HelpGuideTest, TheShippedGuideNamesEveryCommand) {
  std::string guide = ShippedGuide();
  ASSERT_FALSE(guide.empty());
  // Collapsing the guide's whitespace lets a caption match even when the guide breaks it across
  // lines.
  guide = std::regex_replace(guide, std::regex("\\s+"), " ");

  TMainFrm frame(AppDir());
  std::map<std::string, std::vector<std::string>> sources;
  for (const QAction* top : frame.menuBar()->actions()) {
    sources["menu bar"].push_back(Readable(top->text()));
    CollectMenu(top->menu(), sources["menu bar"]);
  }
  for (const QToolButton* button : frame.ToolBar->findChildren<QToolButton*>())
    if (frame.ToolButton(button->objectName().toStdString()) == button)  // not Qt's own extension button
      sources["tool bar"].push_back(Readable(button->accessibleName()));
  TGcTzFrm ledger;
  for (const QToolButton* button : ledger.findChildren<QToolButton*>())
    sources["ledger"].push_back(Readable(button->accessibleName()));

  // Opening the workspace needs a library file, a catalogue entry and App().CurLib in place before
  // OpenWorkspaceWindow runs.
  MakeLibraryFiles("甲");
  AddEntry("甲");
  App().CurLib = InMemoryLibrary("甲", 0);
  OpenWorkspaceWindow(frame.MdiArea);
  // The cast to TTxtFrm lets the test find the workspace's context menus by their object names.
  auto* workspace = dynamic_cast<TTxtFrm*>(App().TxtFrm);
  ASSERT_NE(workspace, nullptr);
  CollectMenu(workspace->findChild<QMenu*>("PmTxt"), sources["tree menu"]);
  CollectMenu(workspace->findChild<QMenu*>("pmFs"), sources["secondary menu"]);

  for (const auto& [source, captions] : sources) {
    // A non-empty list is required for each source, so a lookup that found no items cannot pass
    // vacuously.
    EXPECT_FALSE(captions.empty()) << source;
    for (const std::string& caption : captions) {
      EXPECT_FALSE(caption.empty()) << source;
      EXPECT_NE(guide.find(caption), std::string::npos)
          << source << ": the guide does not mention \"" << caption << "\"";
    }
  }
}

}  // namespace
