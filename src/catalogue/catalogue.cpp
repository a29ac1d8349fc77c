/*
 * Loads the library catalogue into the shared App().GcList, finds entries in it by exact name, and
 * checks library names before use, showing each refusal itself. FindCatalogueEntry expects
 * App().GcList to be set, as LoadCatalogue sets it.
 */
#include "catalogue/catalogue.h"

#include <QDateTime>
#include <utility>

#include "library/catalogue.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "shell/appstate.h"
#include "shell/namefilter.h"

void LoadCatalogue() {
  AppState& app = App();
  CatalogueRead read = ReadCatalogue(DataDir());
  app.GcList = std::move(read.list);
  // The list is taken even when damage was found, since it is then the one rebuilt from the
  // library files.
  if (read.damage.empty()) return RememberCatalogueFile(read.stamp);
  const std::string file = CatalogueFile();
  // The current time is appended as yyyyMMdd-HHmmss, so failures in different seconds keep
  // separate copies.
  const std::string kept = file + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString();
  const bool moved = RenamePath(file, kept);
  RememberCatalogueFile(StampOf(file));
  ShowMessage("信息库列表文件无法读取：" + read.damage + "\n" +
                  (moved ? "原文件已保存为：" + kept : "原文件无法另存：" + file + "\n" + LastFileError()) +
                  "\n信息库列表已按信息库文件重新建立。",
              kTitleMorv, MsgIcon::Error);
}

int FindCatalogueEntry(const std::string& name) {
  const TGcList& list = *App().GcList;
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetObject(i) && list.GetObject(i)->Mc == name) return i;
  return -1;
}

bool CheckLibraryFileName(const std::string& name) {
  if (UsableLibraryName(name)) return true;
  // A safe file name that is still not usable is refused for its length, as is any name over
  // kMaxFileNameBytes.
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
