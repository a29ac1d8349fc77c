#include "catalogue/catalogue.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/fsops.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "shell/appstate.h"
#include "shell/credate.h"
#include "shell/namefilter.h"
#include "store/storefile.h"

namespace {

// The catalogue made anew from the library files of the data folder, by name.
std::unique_ptr<TGcList> CatalogueFromLibraryFiles() {
  auto list = std::make_unique<TGcList>();
  std::vector<std::pair<std::string, double>> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(DataDir(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (file.size() <= 4 || file.compare(file.size() - 4, 4, ".xxk") != 0) continue;
    const std::string name = file.substr(0, file.size() - 4);
    if (!UsableLibraryName(name) || !FileExists(it->path().string())) continue;
    const QDateTime modified = QFileInfo(QString::fromStdString(it->path().string())).lastModified();
    found.emplace_back(name, DateTimeToCreDate(modified));
  }
  std::sort(found.begin(), found.end());
  for (const auto& [name, date] : found) {
    auto entry = std::make_unique<TGcOb>();
    entry->Mc = name;
    entry->CreDate = date;
    list->AddOb(std::move(entry));
  }
  return list;
}

}  // namespace

void LoadCatalogue() {
  AppState& app = App();
  app.GcList = std::make_unique<TGcList>();
  const std::string file = CatalogueFile();
  // Stamped before reading: a change made while it is read counts as a change.
  const FileStamp read = StampOf(file);
  if (!FileExists(file)) return RememberCatalogueFile(read);
  std::string reason;
  try {
    if (LoadFile(*app.GcList, file, false)) return RememberCatalogueFile(read);
    reason = "密码不正确或未输入";
  } catch (const std::exception& error) {
    reason = error.what();
  }
  const std::string kept = file + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString();
  const bool moved = RenamePath(file, kept);
  app.GcList = CatalogueFromLibraryFiles();
  RememberCatalogueFile(StampOf(file));
  ShowMessage("信息库列表文件无法读取：" + reason + "\n" +
                  (moved ? "原文件已保存为：" + kept : "原文件无法另存：" + file) +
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
