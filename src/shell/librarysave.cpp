/*
 * Saves the library open in the workspace, after checking whether another program changed its file
 * since it was read. When it did, the user picks overwrite, a copy under a free name, or reload; a
 * copy is saved by SaveLibraryCopy and added to the catalogue. SaveOpenLibrary tells the user of
 * each failure and reports which way the save went. SaveLibraryFile reduces that to whether
 * anything failed.
 */
#include "shell/librarysave.h"

#include "library/library.h"
#include "library/librarycopy.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "shell/appstate.h"
#include "store/savefailure.h"

namespace {

enum Answer { kOverwrite, kSaveCopy, kReload };

Answer AskWhatToDo(const Library& lib, const std::string& copyName) {
  ChoiceRequest question;
  question.text = "信息库「" + lib.Name() +
                  "」的文件在本程序读取之后已被其他程序修改。\n\n"
                  "覆盖：写入本程序中的信息库，其他程序的修改将丢失。\n"
                  "另存为副本：原文件不变，本程序中的信息库另存为「" +
                  copyName +
                  "」并加入信息库列表。\n"
                  "重新载入：放弃本程序中的修改，重新读取信息库文件。";
  question.title = kTitleMorv;
  question.icon = MsgIcon::Warning;
  question.buttons = {"覆盖", "另存为副本", "重新载入"};
  // Saving a copy is both the default and the Escape answer, and it leaves the other program's
  // file untouched.
  question.defaultButton = question.escapeButton = kSaveCopy;
  return static_cast<Answer>(GetPrompts().Choose(question));
}

}  // namespace

std::string FreeCopyName(const std::string& name) {
  // Tries "name (2)" up to "name (999)": with "Notes (2)" already on disk or listed, "Notes (3)"
  // comes next.
  for (int n = 2; n < 1000; ++n) {
    const std::string copy = name + " (" + std::to_string(n) + ")";
    // An unusable suffixed name ends the search with an empty name.
    if (!UsableLibraryName(copy)) return "";
    if (!FileExists(LibraryFile(copy)) && !FolderExists(LibraryFolder(copy)) && App().GcList->Find(copy) < 0)
      return copy;
  }
  return "";
}

SaveOutcome SaveOpenLibrary(Library& lib, std::string* copyName) {
  // A read-only library is never written, and that does not count as a failure.
  if (lib.ReadOnly()) return SaveOutcome::NotWritten;
  if (lib.ChangedOnDisk()) {
    const std::string copy = FreeCopyName(lib.Name());
    // With no free name the question still shows "name (2)", and choosing the copy then fails
    // below.
    switch (AskWhatToDo(lib, copy.empty() ? lib.Name() + " (2)" : copy)) {
      case kOverwrite:
        break;
      case kSaveCopy:
        if (copy.empty()) {
          ShowMessage("信息库「" + lib.Name() + "」的副本名称太长，无法另存为副本！", kTitleMorv, MsgIcon::Error);
          return SaveOutcome::Failed;
        }
        switch (SaveLibraryCopy(lib, copy)) {
          case CopyOutcome::NotSaved:
            TellSaveFailure("信息库“" + copy + "”保存失败！");
            return SaveOutcome::Failed;
          case CopyOutcome::FolderNotCopied:
            // The copy is saved and listed all the same: its file holds the records.
            ShowMessage("信息库“" + copy + "”的文档文件夹未能完整复制：\n" + LastFileError(), kTitleMorv,
                        MsgIcon::Error);
            break;
          case CopyOutcome::Saved:
            break;
        }
        // The copy is listed even when its folder was only partly copied.
        App().GcList->Add(copy);
        if (copyName) *copyName = copy;
        return SaveOutcome::SavedAsCopy;
      case kReload:
        // Dropping the changes writes nothing, and the file is not read again here.
        return SaveOutcome::ChangesDropped;
    }
  }
  // A failed save must not pass unnoticed: the user's changes are not on disk.
  if (lib.Save(true)) return SaveOutcome::Saved;
  TellSaveFailure("信息库“" + lib.Name() + "”保存失败！");
  return SaveOutcome::Failed;
}

// NotWritten, SavedAsCopy and ChangesDropped all count as success.
bool SaveLibraryFile(Library& lib) { return SaveOpenLibrary(lib) != SaveOutcome::Failed; }
