// Where the dialogs that pick the user's own files (imports) start: the user's
// Documents folder (XDG) the first time, then the folder of the last file chosen.
// Never the program's own folder, whose 信息库文件 and SysFile are not the user's
// to pick from.
#pragma once

#include <string>

std::string UserFilesFolder();
// Remembers the folder of a chosen file (for the rest of the session).
void RememberUserFile(const std::string& file);
