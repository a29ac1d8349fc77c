// What a Linux user can do when the desktop has no program for something: a line
// shown under the program's own message (which keeps its text).
#pragma once

#include <string>

// For a document of that extension (".doc", empty for none) and MIME type: no program
// is registered for it, and, for office documents, LibreOffice opens them.
std::string NoProgramForDocumentHint(const std::string& extension, const std::string& mimeType, bool office);
inline const char* const kNoBrowserHint =
    "系统中没有登记默认的网页浏览器：请安装一个浏览器（例如软件包 firefox-esr），或在桌面设置中选择默认浏览器。";
inline const char* const kNoMailHint =
    "系统中没有登记默认的邮件程序：请安装一个邮件程序（例如软件包 thunderbird），或在桌面设置中选择默认邮件程序。";
// Why the desktop could not hand a link to its default program: without xdg-open
// (package xdg-utils) nothing can be asked, else hint says what to set up.
std::string DefaultProgramReason(const char* hint);
