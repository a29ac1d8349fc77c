/*
 * Carries out the help, about and contact commands. Each hands a file, an address or the about
 * dialog to the desktop, and the commands that go through ShellOpen warn in a message box when it
 * fails.
 */
#include "mainwindow/helpcommands.h"

#include <string>

#include "mainwindow/aboutform.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "shell/appstate.h"
#include "shell/desktophints.h"
#include "shell/modal.h"

namespace {

const char* const kHomePage = "https://pellico.example.com/";
const char* const kMailAddress = "pellico@example.com";
// A compiled help file beside the program wins; otherwise the guide that ships in
// the program's resources.
const char* const kHelpFile = "help.chm";
const char* const kHelpGuide = "help/index.html";

// What could not be opened here, and why.
void TellNotOpened(const char* what, const char* hint) {
  // The hint goes through DefaultProgramReason before it is shown under the text.
  ShowMessage(std::string(what) + "\n" + DefaultProgramReason(hint), "错误", MsgIcon::Warning);
}

}  // namespace

const char* HomePageAddress() { return kHomePage; }

const char* MailAddress() { return kMailAddress; }

void OpenHelp() {
  // The first file that exists is opened. One that exists but fails to open ends the search with a
  // warning instead of trying the next.
  for (const char* name : {kHelpFile, kHelpGuide}) {
    const std::string path = JoinPath(App().ResourceDir, name);
    if (!FileExists(path)) continue;
    if (!GetPrompts().ShellOpen(path))
      ShowMessage("帮助文档无法打开：\n" + path + "\n" + DefaultProgramReason(kNoBrowserHint), kTitleMorv,
                  MsgIcon::Warning);
    return;
  }
  ShowMessage("找不到帮助文档：\n" + JoinPath(App().ResourceDir, kHelpGuide), kTitleMorv, MsgIcon::Warning);
}

void ShowAboutBox() {
  TAboutFrm box;
  ExecDialog(box, "TAboutFrm");
}

void OpenHomePage() {
  if (!GetPrompts().ShellOpen(kHomePage)) TellNotOpened("无法打开浏览器。", kNoBrowserHint);
}

void WriteMailToMaker() { WriteMailTo(kMailAddress); }

void WriteMailTo(const std::string& address) {
  // The mailto: prefix is added here, so address comes bare.
  if (!GetPrompts().ShellOpen("mailto:" + address)) TellNotOpened("无法打开邮件程序。", kNoMailHint);
}
