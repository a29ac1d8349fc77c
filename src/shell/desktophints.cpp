#include "shell/desktophints.h"

std::string NoProgramForDocumentHint(const std::string& extension) {
  return "系统中没有登记打开 " + extension +
         " 文件的程序：安装 LibreOffice（例如 sudo apt install libreoffice）即可打开 Word 和 Excel 文档。";
}
