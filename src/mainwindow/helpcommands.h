// Help, about and contact commands of the main window.
#pragma once

#include <string>

void OpenHelp();          // N_HelpClick, F1
void ShowAboutBox();      // mm_AboutClick, ToolButton18Click
void OpenHomePage();      // mm_OnLineClick
void WriteMailToMaker();  // mm_mailMeClick
// A new mail to that address in the desktop's mail program, or a message saying why not.
void WriteMailTo(const std::string& address);
// The maker's home page address, also the status bar's default hint text.
const char* HomePageAddress();
// The maker's mail address, without the "mailto:" prefix.
const char* MailAddress();
