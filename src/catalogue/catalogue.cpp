#include "catalogue/catalogue.h"

#include "shell/credate.h"
#include "platform/fsops.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "shell/appstate.h"
#include "shell/namefilter.h"

TGcOb* InsertCatalogueEntry(const std::string& name) {
  auto entry = std::make_unique<TGcOb>();
  entry->Mc = name;
  entry->CreDate = NowCreDate();
  TGcOb* raw = entry.get();
  App().GcList->InsertOb(0, std::move(entry));
  return raw;
}

int FindCatalogueEntry(const std::string& name) {
  const TGcList& list = *App().GcList;
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetObject(i) && list.GetObject(i)->Mc == name) return i;
  return -1;
}

bool CheckLibraryFileName(const std::string& name) {
  if (UsableLibraryName(name)) return true;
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
