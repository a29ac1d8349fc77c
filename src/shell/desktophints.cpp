/*
 * Builds the hint lines shown when the Linux desktop has no program for a document or link, and
 * first checks whether xdg-open can be found.
 */
#include "shell/desktophints.h"

#include <QStandardPaths>

std::string NoProgramForDocumentHint(const std::string& extension, const std::string& mimeType, bool office) {
  // An empty extension gives the generic wording instead of naming the extension.
  const std::string what = extension.empty() ? "这类" : extension + " ";
  return "系统中没有登记打开 " + what + "文件的程序（类型 " + mimeType + "）：" +
         (office ? "安装 LibreOffice（例如 sudo apt install libreoffice）即可打开 Word 和 Excel 文档。"
                 : "请安装能打开这类文件的程序，或在桌面设置中为它选择默认程序。");
}

std::string DefaultProgramReason(const char* hint) {
  // Without xdg-open on the path, the missing package is given as the reason, whatever hint was
  // passed.
  if (QStandardPaths::findExecutable("xdg-open").isEmpty())
    return "系统中没有 xdg-open 程序，无法调用桌面的默认程序：请安装软件包 xdg-utils。";
  return hint;
}
