// The catalogue's operations on libraries as a whole: each changes the library's
// files and its entry together.
#include "cataloguecore/catalogue.h"
#include "cataloguecore/librarynames.h"
#include "library/library.h"
#include "library/librarybin.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "store/savefailure.h"
#include "store/storefile.h"

namespace {

// Takes the part before the last slash: "/a/b.xxk" gives "/a", "/b.xxk" gives "/" (the root is
// kept), and "b.xxk" gives ".".
std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// The library name a chosen file stands for: its name less its last four characters
// (".xxk" in any letter case).
std::string LibraryNameOf(const std::string& path) { return Utf8DropLast(FileNamePart(path), 4); }

// Copies a library's document folder, when it has one; a failure is told under the heading.
bool CopyDocumentFolder(const std::string& from, const std::string& to, const std::string& heading) {
  // A missing source folder counts as success; only a copy that fails is told.
  if (!FolderExists(from) || CopyFolderTree(from, to)) return true;
  ShowMessage(heading + "\n" + LastFileError(), kTitleMorv, MsgIcon::Error);
  return false;
}

}  // namespace

// Checks run in order: the typed name, then an existing file, then writing the empty library. Only
// after that write succeeds are the folder and the entry made.
Catalogue::Creation Catalogue::Create(const std::string& name) {
  if (!CheckLibraryName(name)) return Creation::Failed;
  if (FileExists(folders_.LibraryFile(name))) {
    ShowMessage("此信息库存在，请用其他信息库", kTitleMorv, MsgIcon::Error);
    return Creation::Exists;
  }
  TCodeList empty;
  // The file is written before Add, so a write that fails leaves the list untouched.
  if (!SaveFile(empty, folders_.LibraryFile(name), kProgressMax, false)) {
    TellSaveFailure("新建信息库“" + name + "”失败！");
    return Creation::Failed;
  }
  // A folder that cannot be made is told but does not stop the library from being listed.
  if (!CreateFolder(folders_.LibraryFolder(name)))
    ShowMessage("信息库“" + name + "”的文档文件夹无法建立：\n" + LastFileError(), kTitleMorv, MsgIcon::Error);
  Add(name);
  return Creation::Made;
}

bool Catalogue::Delete(int index) {
  const TGcOb* entry = Entry(index);
  if (!entry) return false;
  // Unusable names own nothing on disk, so only the entry goes; a bin move that fails keeps the
  // entry and answers false.
  if (UsableLibraryName(entry->Mc) && !MoveLibraryToBin(folders_, entry->Mc, entry->CreDate)) return false;
  list_->DeleteOb(index);
  return Changed();
}

// The document folder is renamed first, then the file, then the entry. The entry changes only when
// the disk renames succeed or are not needed.
bool Catalogue::Rename(int index, const std::string& newName) {
  TGcOb* entry = list_->GetObject(index);
  if (!entry || newName == entry->Mc) return false;
  const std::string oldName = entry->Mc;
  if (!CheckLibraryName(newName)) return false;
  if (FileExists(folders_.LibraryFile(newName))) {
    ShowMessage("已经存在同名的文件，请重新命名！", kTitleMorv);
    return false;
  }
  if (UsableLibraryName(oldName)) {
    // Folders without a trailing "/": a link standing for the document folder is
    // renamed as the link it is, never followed.
    const std::string oldFolder = JoinPath(folders_.DataDir(), oldName);
    const std::string newFolder = JoinPath(folders_.DataDir(), newName);
    // A library without a document folder has none to rename.
    const bool hasFolder = FolderExists(oldFolder);
    if (hasFolder && !RenamePath(oldFolder, newFolder)) {
      ShowMessage("重命名文件夹时出现异常，可能是文件夹里面的文件被打开了！", kTitleMorv);
      return false;
    }
    const std::string oldFile = folders_.LibraryFile(oldName);
    // When the old file is missing its rename is skipped, and the entry and folder still take the
    // new name.
    if (FileExists(oldFile) && !RenamePath(oldFile, folders_.LibraryFile(newName))) {
      std::string why = LastFileError();
      // Puts the folder back after a file rename fails; when that also fails, its reason is added
      // to the message.
      if (hasFolder && !RenamePath(newFolder, oldFolder)) why += "\n文档文件夹未能改回原名：\n" + LastFileError();
      ShowMessage("重命名信息库文件时出现异常！\n" + why, kTitleMorv, MsgIcon::Error);
      return false;
    }
  }
  entry->Mc = newName;
  return Changed();
}

bool Catalogue::CanExport(int index) const { return Entry(index) && UsableLibraryName(Entry(index)->Mc); }

bool Catalogue::Export(int index, const std::string& chosen) {
  if (!CanExport(index)) return false;
  const std::string name = Entry(index)->Mc;
  std::string target = chosen;
  // Any ".XXK" in the path, in any case, counts as present: "lib.Xxk" stays as it is, while "lib"
  // becomes "lib.xxk".
  if (AsciiUpper(target).find(".XXK") == std::string::npos) target += ".xxk";
  // Drops the last four characters of the file name: "/out/lib.xxk" gives "lib".
  const std::string base = LibraryNameOf(target);
  if (!CheckLibraryFileName(base)) return false;
  // The question is asked only when the target exists. Answering No skips the file copy, but the
  // document folder is still copied below.
  const bool copy =
      !FileExists(target) || ShowMessage("要导出的目录下存在同名文件，是否覆盖此文件？", kTitleMorv, MsgIcon::Warning,
                                         MsgButtons::YesNo, MsgAnswer::Yes) == MsgAnswer::Yes;
  if (copy && !CopyFileReplace(folders_.LibraryFile(name), target)) {
    ShowMessage("导出信息库文件时出现异常！\n" + LastFileError(), kTitleMorv, MsgIcon::Error);
    return false;
  }
  // The folder goes beside the target under the copy's name: for "/out/lib.xxk", that is
  // "/out/lib".
  return CopyDocumentFolder(JoinPath(folders_.DataDir(), name), JoinPath(FolderPart(target), base),
                            "导出信息库的文档文件夹时出现异常！");
}

bool Catalogue::Import(const std::string& source) {
  const std::string base = LibraryNameOf(source);
  if (!FileExists(source)) {
    ShowMessage("要导入的信息库库文件不存在！", kTitleMorv, MsgIcon::Error);
    return false;
  }
  if (!CheckLibraryFileName(base)) return false;
  if (FileExists(folders_.LibraryFile(base))) {
    // A listed name is refused; an unlisted file of that name is listed as it is, without copying.
    if (Find(base) >= 0) {
      ShowMessage("信息库已经存在列表中！不能导入，如果你确认\r\n需要导入，请先重命名原有信息库再导入", kTitleMorv,
                  MsgIcon::Error);
      return false;
    }
    // A library file of that name lies in the data folder unlisted: it is listed again.
  } else if (!CopyFileReplace(source, folders_.LibraryFile(base))) {
    ShowMessage("导入信息库文件时出现异常！\n" + LastFileError(), kTitleMorv, MsgIcon::Error);
    return false;
  }
  // The answer is ignored: a document folder that fails to copy is told, and the library is listed
  // all the same.
  CopyDocumentFolder(JoinPath(FolderPart(source), base), JoinPath(folders_.DataDir(), base),
                     "导入信息库的文档文件夹时出现异常！");
  Add(base);
  return true;
}

int Catalogue::RestoreFromBin(const std::string& itemId) {
  // The date is looked up before RestoreLibrary runs; the last item with a matching id wins, and 0
  // means none was found, so the current time is used instead.
  double date = 0;
  for (const LibraryBinItem& item : ListLibraryBin(folders_))
    if (item.id == itemId) date = item.creDate;
  const std::string name = RestoreLibrary(folders_, itemId);
  if (name.empty()) return -1;
  int listed = Find(name);
  if (listed < 0) {
    Insert(name, date > 0 ? date : NowCreDate());
    // Insert puts the entry at the top, so its index is 0.
    listed = 0;
  } else if (date > 0) {
    list_->GetObject(listed)->CreDate = date;
  }
  // The save's result is not used; the index is answered either way.
  Changed();
  return listed;
}
