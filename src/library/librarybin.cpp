#include "library/librarybin.h"

#include <cstdio>
#include <cstdlib>

#include "library/binfolder.h"
#include "library/library.h"
#include "platform/fsops.h"
#include "platform/inifile.h"
#include "platform/prompts.h"

namespace {

constexpr const char* kItemFile = "item.ini";

int FilesIn(const std::string& folder) {
  int files = 0;
  for (const std::string& name : FolderEntries(folder)) files += FileExists(folder + "/" + name) ? 1 : 0;
  return files;
}

bool ReadItem(const std::string& item, LibraryBinItem& info) {
  IniFile about;
  if (!about.Load(item + kItemFile)) return false;
  info.name = about.GetString("Library", "Name", "");
  info.deleted = about.GetString("Library", "Deleted", "");
  info.documents = static_cast<int>(about.GetInt("Library", "Documents", 0));
  info.creDate = std::strtod(about.GetString("Library", "CreDate", "0").c_str(), nullptr);
  return UsableLibraryName(info.name);
}

// The library's file and document folder, where they are and in the item.
struct Parts {
  std::string file, folder, binnedFile, binnedFolder;
};

// Folders without a trailing "/": a link standing for the document folder moves as
// the link it is, never followed.
Parts PartsOf(const AppFolder& folders, const std::string& item, const std::string& name) {
  return {folders.LibraryFile(name), folders.DataDir() + name, item + name + ".xxk", item + name};
}

// Moves what exists of the library from one place to the other; on a failure what
// moved goes back, and why says what failed (and what did not go back: it stays in
// the bin's item, which is then kept).
bool MoveParts(const std::string& file, const std::string& folder, const std::string& toFile,
               const std::string& toFolder, std::string& why) {
  const bool hasFile = FileExists(file);
  if (hasFile && !RenamePath(file, toFile)) {
    why = LastFileError();
    return false;
  }
  if (FolderExists(folder) && !RenamePath(folder, toFolder)) {
    why = LastFileError();
    if (hasFile && !RenamePath(toFile, file)) why += "\n信息库文件未能移回原处：\n" + LastFileError();
    return false;
  }
  return true;
}

// Removes a bin item that holds no part of a library (after a restore or a failed
// move); one that still holds a part is kept. Tells what could not be removed.
void RemoveEmptiedItem(const Parts& parts, const std::string& item) {
  if (FileExists(parts.binnedFile) || FolderExists(parts.binnedFolder)) return;
  if (!DeleteFolderTree(item))
    ShowMessage("回收站中的这一项未能删除：\n" + LastFileError(), kTitleMorv, MsgIcon::Error);
}

}  // namespace

std::vector<LibraryBinItem> ListLibraryBin(const AppFolder& folders) {
  std::vector<LibraryBinItem> items;
  for (const std::string& id : BinItemIds(folders.LibraryBinDir())) {
    LibraryBinItem item;
    item.id = id;
    if (ReadItem(folders.LibraryBinDir() + id + "/", item)) items.push_back(item);
  }
  return items;
}

bool MoveLibraryToBin(const AppFolder& folders, const std::string& name, double creDate) {
  if (!UsableLibraryName(name)) return false;
  const std::string bin = folders.LibraryBinDir();
  const std::string item = bin + NewBinItemId(bin) + "/";
  const Parts parts = PartsOf(folders, item, name);
  IniFile about;
  about.SetString("Library", "Name", name);
  about.SetString("Library", "Deleted", BinTimeNow());
  about.SetInt("Library", "Documents", FilesIn(parts.folder));
  char date[32];
  std::snprintf(date, sizeof date, "%.9f", creDate);
  about.SetString("Library", "CreDate", date);
  if (!CreateFolder(item) || !about.Save(item + kItemFile)) {
    ShowMessage("信息库无法移到回收站：\n" + LastFileError(), kTitleMorv, MsgIcon::Error);
    (void)DeleteFolderTree(item);  // best effort: an item without its settings is never listed
    return false;
  }
  std::string why;
  if (!MoveParts(parts.file, parts.folder, parts.binnedFile, parts.binnedFolder, why)) {
    ShowMessage("信息库无法移到回收站：\n" + why, kTitleMorv, MsgIcon::Error);
    RemoveEmptiedItem(parts, item);
    return false;
  }
  return true;
}

std::string RestoreLibrary(const AppFolder& folders, const std::string& itemId) {
  const std::string item = folders.LibraryBinDir() + itemId + "/";
  LibraryBinItem info;
  if (!IsBinItemId(itemId) || !ReadItem(item, info)) {
    ShowMessage("回收站中的这一项无法读取：\n" + item, kTitleMorv, MsgIcon::Error);
    return "";
  }
  const Parts parts = PartsOf(folders, item, info.name);
  if (FileExists(parts.file) || FolderExists(parts.folder)) {
    ShowMessage("已有名为「" + info.name + "」的信息库，无法还原！", kTitleMorv, MsgIcon::Warning);
    return "";
  }
  std::string why;
  if (!MoveParts(parts.binnedFile, parts.binnedFolder, parts.file, parts.folder, why)) {
    ShowMessage("信息库无法还原：\n" + why, kTitleMorv, MsgIcon::Error);
    return "";
  }
  RemoveEmptiedItem(parts, item);
  return info.name;
}

bool PurgeLibrary(const AppFolder& folders, const std::string& itemId) {
  return IsBinItemId(itemId) && DeleteFolderTree(folders.LibraryBinDir() + itemId);
}

bool EmptyLibraryBin(const AppFolder& folders) { return RemoveBinItems(folders.LibraryBinDir()); }
