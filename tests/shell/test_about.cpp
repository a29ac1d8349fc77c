/*
 * Tests the about box TAboutFrm and the system information search. The cases cover its fixed
 * labels and window flags, and the registered user and company with a placeholder when either is
 * empty. They also cover link labels that hand a home page or mailto address to the desktop and
 * warn with a reason when that fails, and the Button2 program lookup on PATH. ScriptedPrompts
 * records every shell request and message the code makes and checks them against the expectations
 * each test sets. ScopedPath narrows PATH to a folder the test builds, so the program search sees
 * only those files.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>

#include "mainwindow/aboutform.h"
#include "mainwindow/helpcommands.h"
#include "platform/useridentity.h"
#include "qtapp.h"
#include "scriptedprompts.h"
#include "shell/desktophints.h"
#include "shell/modal.h"
#include "shell/qtprompts.h"
#include "testfiles.h"

namespace fs = std::filesystem;

namespace {

// This is the text expected in the user or company label whenever the registered value is empty,
// as the cases below show.
const char* const kUnknown = "（未知）";

std::string Text(const QLabel* label) { return label->text().toStdString(); }

// A left click on a widget, as the mouse gives it.
void Click(QWidget* widget) {
  // The point (2,2) lies inside any widget of ordinary size. The global position is derived from
  // it, so handlers that read either coordinate agree.
  const QPointF at(2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // The release carries NoButton as its button state, because no button is held after it.
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  // sendEvent delivers synchronously, so the click's effects are visible as soon as Click returns.
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

void PressKey(QWidget* widget, Qt::Key key) {
  // Only a press is sent, so this reaches handlers that act on key press.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

// Replaces PATH for one test, so the search for the system information program
// sees only the folder the test made.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) {
    // An unset PATH leaves old_ empty, and that empty value is what the destructor writes back.
    if (const char* old = std::getenv("PATH")) old_ = old;
    setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

class AboutTest : public ::testing::Test {
 protected:
  // The Qt application is created once for the whole suite rather than once per test.
  static void SetUpTestSuite() { EnsureQtApp(); }

  // An executable file named name in the test folder's "bin".
  std::string MakeProgram(const std::string& name) {
    const std::string p = dir_.Path("bin/" + name);
    // Giving the owner all permissions makes the file executable, which is the difference
    // ANonExecutableFileIsNoProgram depends on.
    WriteFile(p, "#!/bin/sh\n");
    fs::permissions(p, fs::perms::owner_all);
    return p;
  }

  TempDir dir_;
};

TEST_F(AboutTest, ShowsEveryFixedLabel) {
  TAboutFrm box(RegisteredInfo{"u", "c"});
  EXPECT_EQ(box.windowTitle().toStdString(), "关于本软件");
  // Checks the fixed size, the minimize button without a maximize button, and that the box has no
  // parent.
  EXPECT_EQ(box.size(), QSize(383, 324));
  EXPECT_FALSE(box.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(box.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(box.parentWidget(), nullptr);
  EXPECT_TRUE(box.Label6->font().bold());
  EXPECT_FALSE(Text(box.Label1).empty());
  const std::pair<QLabel*, std::string> labels[] = {
      {box.Label6, "Pellico"},
      {box.Label8, "版本号："},
      {box.lblVer, "V4.2"},
      {box.lblBulid, "Bulid 2005.04"},
      {box.lblHomePage, HomePageAddress()},
      {box.Label11, "E_mail："},
      {box.lblEmail, MailAddress()},
      {box.Label10, "联系人："},
      {box.Label3, "电话："},
      {box.Label13, "QQ："},
      {box.Label5, "若联系不到本人，可登陆网站留言！"},
      {box.Label4, "若联系方式有变更，请到主页查询！"},
      {box.Label7, "谢谢！：）"},
  };
  // Streaming the object name makes a failure say which label differs.
  for (const auto& [label, text] : labels) EXPECT_EQ(Text(label), text) << label->objectName().toStdString();
  // The contact labels only need to be non-empty; their exact text is not checked.
  for (QLabel* contact : {box.lblContact, box.lblPhone, box.lblQQ}) EXPECT_FALSE(Text(contact).empty());
  EXPECT_EQ(box.Button1->text().toStdString(), "确定(&O)");
  EXPECT_EQ(box.Button2->text().toStdString(), "系统信息(&S)");
  for (QLabel* link : {box.lblHomePage, box.lblEmail}) {
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  }
}

// The three cases cover both values set, only the company empty, and both empty. Each empty value
// falls back to kUnknown independently.
TEST_F(AboutTest, RegisteredUserAndCompanyOrUnknown) {
  struct Case {
    RegisteredInfo info;
    std::string user, company;
  } cases[] = {
      {{"李雷", "星海贸易"}, "李雷", "星海贸易"},
      {{"李雷", ""}, "李雷", kUnknown},
      {{"", ""}, kUnknown, kUnknown},
  };
  for (const Case& c : cases) {
    TAboutFrm box(c.info);
    EXPECT_EQ(Text(box.lblUser), c.user);
    EXPECT_EQ(Text(box.lblCompany), c.company);
  }
}

TEST_F(AboutTest, ThisMachineGivesTheFullNameAndNoCompany) {
  // The default constructor reads this machine's identity. The test therefore expects whatever
  // RegisteredUserName returns, or the placeholder when that is empty, and always the placeholder
  // for the company.
  TAboutFrm box;
  const std::string user = RegisteredUserName();
  EXPECT_EQ(Text(box.lblUser), user.empty() ? kUnknown : user);
  EXPECT_EQ(Text(box.lblCompany), kUnknown);
}

TEST_F(AboutTest, LinksOpenTheHomePageAndAMailOrSayWhyNot) {
  struct Case {
    bool mail;
    bool shellAnswer;
  } cases[] = {{false, true}, {false, false}, {true, true}, {true, false}};
  for (const Case& c : cases) {
    TAboutFrm box(RegisteredInfo{});
    ScriptedPrompts prompts;
    const std::string target = c.mail ? std::string("mailto:") + MailAddress() : HomePageAddress();
    prompts.ExpectShell(target, c.shellAnswer);
    if (!c.shellAnswer)
      prompts.ExpectMessage(c.mail ? "无法打开邮件程序。\n" + DefaultProgramReason(kNoMailHint)
                                   : "无法打开浏览器。\n" + DefaultProgramReason(kNoBrowserHint));
    Click(c.mail ? box.lblEmail : box.lblHomePage);
    EXPECT_TRUE(prompts.Done());
    // The first recorded request is always the shell open of the target, even when a warning
    // follows it.
    EXPECT_EQ(prompts.asked().front().text, target);
    if (!c.shellAnswer) {
      EXPECT_EQ(prompts.last().title, "错误");
      EXPECT_EQ(prompts.last().icon, MsgIcon::Warning);
      EXPECT_EQ(prompts.last().buttons, MsgButtons::Ok);
    }
  }
}

TEST_F(AboutTest, EnterRightAfterItOpensPressesOk) {
  TAboutFrm box(RegisteredInfo{});
  box.show();
  // Activating the window and processing events lets focus settle before the assertion that
  // Button1 holds it.
  QApplication::setActiveWindow(&box);
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), box.Button1);
  ScriptedPrompts prompts;  // nothing may be opened
  PressKey(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(box.result(), kModalOk);
  EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(AboutTest, AFailedLinkSaysWhetherTheDesktopCouldBeAskedAtAll) {
  {
    // With PATH pointing at a folder that does not exist, the reason mentions xdg-utils. The inner
    // block restores PATH before the second ScopedPath is made.
    ScopedPath path(dir_.Path("nothing"));
    EXPECT_NE(DefaultProgramReason(kNoBrowserHint).find("xdg-utils"), std::string::npos);
  }
  MakeProgram("xdg-open");
  ScopedPath path(dir_.Path("bin"));
  // Once an executable xdg-open is found on PATH, the reason is the hint unchanged.
  EXPECT_EQ(DefaultProgramReason(kNoMailHint), kNoMailHint);
}

TEST_F(AboutTest, MailLinkUsesTheAddressShown) {
  TAboutFrm box(RegisteredInfo{});
  // The mailto target is built from the label's current text, not from MailAddress(). Pressing
  // Return on the label opens it just as a click does.
  box.lblEmail->setText("other@example.org");
  ScriptedPrompts prompts;
  prompts.ExpectShell("mailto:other@example.org");
  PressKey(box.lblEmail, Qt::Key_Return);
  EXPECT_EQ(prompts.last().text, "mailto:other@example.org");
}

TEST_F(AboutTest, SystemInformationStartsTheDesktopsProgram) {
  const std::string program = MakeProgram("gnome-system-monitor");
  ScopedPath path(dir_.Path("bin"));
  // SystemInfoProgram returns the full path of the candidate found on PATH.
  EXPECT_EQ(SystemInfoProgram(), program);
  TAboutFrm box(RegisteredInfo{});
  ScriptedPrompts prompts;
  prompts.ExpectShell(program);
  box.Button2->click();
  EXPECT_EQ(prompts.last().text, program);
}

TEST_F(AboutTest, SystemInformationPrefersAFullSystemReport) {
  MakeProgram("gnome-system-monitor");
  const std::string report = MakeProgram("hardinfo");
  ScopedPath path(dir_.Path("bin"));
  // When both candidates are present, hardinfo is chosen.
  EXPECT_EQ(SystemInfoProgram(), report);
}

TEST_F(AboutTest, SystemInformationFailureIsTold) {
  // No program at all, and a program the shell cannot start.
  for (bool installed : {false, true}) {
    const std::string program = installed ? MakeProgram("hardinfo") : std::string();
    ScopedPath path(dir_.Path(installed ? "bin" : "nothing"));
    TAboutFrm box(RegisteredInfo{});
    ScriptedPrompts prompts;
    if (installed) prompts.ExpectShell(program, false);
    prompts.ExpectMessage("系统信息调用失败！");
    box.Button2->click();
    EXPECT_EQ(prompts.last().title, "错误");
    EXPECT_EQ(prompts.last().icon, MsgIcon::Warning);
  }
}

TEST_F(AboutTest, TheDesktopSeamStartsAProgramOfTheSystem) {
  // The system information programs live in the system's program folders; the real
  // seam starts such a program instead of handing the file to the desktop.
  ASSERT_TRUE(fs::exists("/usr/bin/true"));
  QtPrompts seam;
  EXPECT_TRUE(seam.ShellOpen("/usr/bin/true"));
}

TEST_F(AboutTest, ANonExecutableFileIsNoProgram) {
  WriteFile(dir_.Path("bin/hardinfo"), "text");
  // A file the owner can only read and write is skipped, so the search returns an empty string.
  fs::permissions(dir_.Path("bin/hardinfo"), fs::perms::owner_read | fs::perms::owner_write);
  ScopedPath path(dir_.Path("bin"));
  EXPECT_EQ(SystemInfoProgram(), "");
}

TEST_F(AboutTest, OkClosesAndNoBoxStaysBehind) {
  // The menu and the tool button both run ShowAboutBox; open it several times.
  for (int i = 0; i < 4; ++i) {
    ScriptedPrompts prompts;
    int result = 0;
    // ExpectExec intercepts the modal run of the box. The callback clicks OK and returns the
    // dialog's own result, so ShowAboutBox sees the same value the test records.
    prompts.ExpectExec("TAboutFrm", [&result](ModalDialog& m) {
      TAboutFrm* box = DialogOf<TAboutFrm>(m);
      EXPECT_NE(box, nullptr);
      // Returning cancel when the dialog is not a TAboutFrm avoids dereferencing a null pointer
      // below.
      if (!box) return kModalCancel;
      EXPECT_EQ(box->parentWidget(), nullptr);
      EXPECT_EQ(Text(box->lblVer), "V4.2");
      box->Button1->click();
      result = ModalResult(*box);
      return result;
    });
    ShowAboutBox();
    EXPECT_EQ(result, kModalOk);
  }
  // After four runs no TAboutFrm remains among the top-level widgets, so each box is gone once
  // ShowAboutBox returns.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TAboutFrm*>(w), nullptr);
}

TEST_F(AboutTest, ShowsTheApplicationsPicture) {
  const QIcon before = QApplication::windowIcon();
  QApplication::setWindowIcon(QIcon());
  TAboutFrm without(RegisteredInfo{});
  // Image1 takes the application's window icon, so an empty icon leaves the pixmap null.
  EXPECT_TRUE(without.Image1->pixmap().isNull());
  QPixmap picture(16, 16);
  picture.fill(Qt::blue);
  QApplication::setWindowIcon(QIcon(picture));
  TAboutFrm with(RegisteredInfo{});
  EXPECT_FALSE(with.Image1->pixmap().isNull());
  // Restores the original icon so later tests see it unchanged.
  QApplication::setWindowIcon(before);
}

}  // namespace
