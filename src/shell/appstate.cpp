#include "shell/appstate.h"

#include "shell/savefailure.h"
#include "store/storefile.h"

AppState& App() {
  static AppState state;
  return state;
}

void AppState::ReleaseAll() {
  CurGcOb = nullptr;
  GcAttOb = nullptr;
  GcList.reset();
  CurAttOb = nullptr;
  CurCodeOb = nullptr;
  CurCodeList.reset();
  FsGcOb = nullptr;
  FsCodeList.reset();
  CopyCodeOb.reset();
}

std::string DataDir() { return App().AppDir + kDataFolder + "/"; }
std::string CatalogueFile() { return DataDir() + kCatalogueFile; }
std::string LibraryFile(const std::string& name) { return DataDir() + name + ".xxk"; }
std::string LibraryFolder(const std::string& name) { return DataDir() + name + "/"; }
std::string SettingsFile() { return App().AppDir + kSettingsFile; }

// A failed save must not pass unnoticed: the user's changes are not on disk.
bool SaveLibraryFile(tvrlist& list, const std::string& libraryName) {
  if (SaveFile(list, LibraryFile(libraryName), kProgressMax, true)) return true;
  TellSaveFailure("信息库“" + libraryName + "”保存失败！");
  return false;
}

bool SaveCatalogue() {
  if (!App().GcList) return false;
  if (SaveFile(*App().GcList, CatalogueFile(), kProgressMax, false)) return true;
  TellSaveFailure("信息库列表保存失败！");
  return false;
}
