#include "update/updatelist.h"

#include "platform/fsops.h"
#include "platform/inifile.h"
#include "platform/prompts.h"

void SplitList(const std::string& Text, const std::string& Separator, std::vector<std::string>* List) {
  if (!List || Text.empty() || Separator.empty()) return;
  List->clear();
  std::string rest = Text;
  for (size_t p = rest.find(Separator); p != std::string::npos; p = rest.find(Separator)) {
    List->push_back(rest.substr(0, p));
    rest = rest.substr(p + Separator.size());
  }
  List->push_back(rest);
}

bool IsNameInsideFolder(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  const char first = name[0];
  const bool driveLetter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  if (name.size() >= 2 && driveLetter && name[1] == ':') return false;
  std::vector<std::string> parts;
  SplitList(LocalName(name), "/", &parts);
  for (const std::string& part : parts)
    if (part.empty() || part == "." || part == "..") return false;
  return true;
}

std::string LocalName(const std::string& name) {
  std::string local = name;
  for (char& c : local)
    if (c == '\\') c = '/';
  return local;
}

namespace {

// Loads folder + FileName into ini; a missing or unreadable file is told to the user,
// and so is one larger than a downloaded list may be, which is left unread.
bool LoadOrTell(const std::string& folder, const std::string& FileName, IniFile& ini) {
  const std::string path = JoinPath(folder, FileName);
  std::string bytes;
  const SmallFileRead read =
      FileExists(path) ? ReadSmallFile(path, kListFileMaxBytes, bytes) : SmallFileRead::Unreadable;
  if (read == SmallFileRead::Read && ini.LoadText(std::move(bytes))) return true;
  if (read == SmallFileRead::TooLarge) {
    ShowMessage("读配置文件" + folder + FileName + "失败：文件大于 " + std::to_string(kListFileMaxBytes / 1024) +
                    " KiB，不予读取",
                "错误", MsgIcon::Error);
  } else {
    ShowMessage("读配置文件" + folder + FileName + "不存在", "错误", MsgIcon::Error);
  }
  return false;
}

}  // namespace

std::string ReadIniValue(const std::string& folder, const std::string& FileName, const std::string& Section,
                         const std::string& Key) {
  IniFile ini;
  if (!LoadOrTell(folder, FileName, ini)) return "";
  return ini.GetString(Section, Key, "");
}

void FillUpdateLists(const IniFile& list, std::vector<std::string>& DeleteList, std::vector<std::string>& UpdateList) {
  UpdateList.clear();
  DeleteList.clear();
  SplitList(list.GetString("Set", "DeleteFileList", ""), ",", &DeleteList);
  SplitList(list.GetString("Set", "UpdateFileList", ""), ",", &UpdateList);
}

void ReadUpdateList(const std::string& folder, std::vector<std::string>& DeleteList,
                    std::vector<std::string>& UpdateList) {
  IniFile list;
  LoadOrTell(folder, kUpdateListFile, list);  // left empty when it cannot be read
  FillUpdateLists(list, DeleteList, UpdateList);
}
