/*
 * Checks library names and tells the user why a name is refused. A typed name must pass the blank
 * and illegal-character checks first, then the usable-name check shared with names taken from
 * files.
 */
#include "cataloguecore/librarynames.h"

#include "library/library.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "platform/text.h"

bool HasIllegalChar(const std::string& name) {
  for (const char* c = IllegalChars; *c; ++c)
    if (name.find(*c) != std::string::npos) return true;
  return false;
}

bool CheckLibraryFileName(const std::string& name) {
  if (UsableLibraryName(name)) return true;
  // A name that is safe as a file name yet unusable, or one longer than kMaxFileNameBytes, is told
  // as too long; any other is told as illegal.
  if (IsSafeFileName(name) || name.size() > kMaxFileNameBytes)
    ShowMessage("信息库名太长！信息库文件名（含扩展名 .xxk）最多 255 字节，一个汉字占 3 字节。", kTitleMorv,
                MsgIcon::Error);
  else
    ShowMessage("信息库名为非法值!", kTitleMorv, MsgIcon::Error);
  return false;
}

bool CheckLibraryName(const std::string& name) {
  if (TrimBlanks(name).empty() || HasIllegalChar(name)) {
    ShowMessage("信息库名为非法值!", kTitleMorv, MsgIcon::Error);
    return false;
  }
  return CheckLibraryFileName(name);
}
