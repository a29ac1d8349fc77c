#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>

#include "scriptedprompts.h"
#include "shell/appstate.h"
#include "shell/helpcommands.h"

namespace fs = std::filesystem;

namespace {

class HelpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_help";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
  }
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pellico_help_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    App().AppDir = dir_.string() + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Make(const std::string& relative) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative) << "help";
  }

  fs::path dir_;
};

TEST_F(HelpTest, OpensTheHelpFileBesideTheProgram) {
  // With both present the compiled help file wins.
  Make("help.chm");
  Make("help/index.html");
  ScriptedPrompts prompts;
  prompts.ExpectShell("help.chm");
  OpenHelp();
  EXPECT_EQ(prompts.last().text, App().AppDir + "help.chm");
}

TEST_F(HelpTest, WithoutTheHelpFileOpensTheShippedGuide) {
  Make("help/index.html");
  ScriptedPrompts prompts;
  prompts.ExpectShell("index.html");
  OpenHelp();
  EXPECT_EQ(prompts.last().text, App().AppDir + "help/index.html");
}

TEST_F(HelpTest, WithNoHelpAtAllNothingHappens) {
  fs::create_directories(dir_ / "help.chm");  // a folder of that name is no help file
  ScriptedPrompts prompts;
  OpenHelp();
  EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(HelpTest, AHelpFileTheDesktopCannotOpenIsNotReported) {
  Make("help.chm");
  ScriptedPrompts prompts;
  prompts.ExpectShell("help.chm", false);
  OpenHelp();
  EXPECT_EQ(prompts.asked().size(), 1u);
}

TEST_F(HelpTest, OnlineHelpAndMailOpenTheMakersAddresses) {
  struct Case {
    void (*command)();
    std::string target, failure, title;
  } cases[] = {
      {OpenHomePage, HomePageAddress(), "Internet Explorer调用失败！", "错误"},
      {WriteMailToMaker, std::string("mailto:") + MailAddress(), "OutLook 调用失败", "Morv 提示"},
  };
  for (const Case& c : cases) {
    {
      ScriptedPrompts prompts;
      prompts.ExpectShell(c.target, true);
      c.command();
      EXPECT_EQ(prompts.last().text, c.target);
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
  EXPECT_EQ(mail.find(':'), std::string::npos);
}

}  // namespace
