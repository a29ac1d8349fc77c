// Help, about and contact commands of the main window.
#pragma once

void OpenHelp();          // N_HelpClick, F1
void ShowAboutBox();      // mm_AboutClick, ToolButton18Click
void OpenHomePage();      // mm_OnLineClick
void WriteMailToMaker();  // mm_mailMeClick
// The maker's home page address, also the status bar's default hint text.
const char* HomePageAddress();
// The maker's mail address, without the "mailto:" prefix.
const char* MailAddress();
