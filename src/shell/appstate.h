// Process-wide state shared by the windows of Varnel, in one place, and the path
// rules of the application folder. The references into the catalogue and the open
// library own nothing; GcList, CurCodeList, FsCodeList and CopyCodeOb own their data.
#pragma once

#include <memory>
#include <string>

#include "store/records.h"

class TDownFile;

// What the main window needs of the workspace window: the menu items by name
// (the menu bar and tool bar trigger them), the settings reload, and closing.
class WorkspaceWindow {
 public:
  virtual ~WorkspaceWindow() = default;
  // Triggers the click of the named context-menu item. Does nothing (false) when
  // the item is missing or disabled.
  virtual bool TriggerItem(const std::string& itemName) = 0;
  virtual bool IsItemEnabled(const std::string& itemName) const = 0;
  virtual void LoadConfig() = 0;
  virtual void BringToFront() = 0;
  // The normal close: saves when SaveOnClose is set, releases CurCodeList,
  // ActivateMode := 3, TxtFrm := none, window freed.
  virtual void CloseWorkspace() = 0;
  // Destroyed at once without the close handling (the ledger's open has just
  // handled the library itself).
  virtual void DestroyWithoutClose() = 0;
};

// What the workspace needs of the main window: its status bar and the state of
// the main-menu items that follow workspace items.
class MainFrame {
 public:
  virtual ~MainFrame() = default;
  virtual void SetStatusText(int panel, const std::string& text) = 0;
  virtual void SetStatusPanelWidth(int panel, int width) = 0;
  // Panel 1 shows the hint, or the home-page text when the hint is empty.
  virtual void ShowHint(const std::string& hint) = 0;
  // A workspace item changed its enabled state (menu-bar items may follow it).
  virtual void WorkspaceItemEnabled(const std::string& itemName, bool enabled) = 0;
};

struct AppState {
  std::string AppDir;  // the executable's folder, with a trailing "/"
  std::unique_ptr<TGcList> GcList;
  TGcAttOb* GcAttOb = nullptr;
  TGcOb* CurGcOb = nullptr;
  std::unique_ptr<TCodeList> CurCodeList;
  TAttOb* CurAttOb = nullptr;
  TCodeOb* CurCodeOb = nullptr;
  bool SaveOnClose = false;
  int ActivateMode = 0;
  WorkspaceWindow* TxtFrm = nullptr;
  TGcOb* FsGcOb = nullptr;  // may point to an entry the ledger has since removed: read FsLibName
  std::string FsLibName;
  std::unique_ptr<TCodeList> FsCodeList;
  std::string FsLibPath;  // "信息库文件/" + name + "/", below AppDir
  TVrObPtr CopyCodeOb;
  std::string CopyLibPath;  // "信息库文件/" + name + "/", below AppDir
  int AutoSaveMinutes = 0;
  int DelOrgMode = 1;
  TDownFile* DownFile = nullptr;
  MainFrame* MainFrm = nullptr;

  // Releases GcList (with GcAttOb), CurCodeList, FsCodeList and CopyCodeOb.
  void ReleaseAll();
};

AppState& App();

// Folder names below AppDir.
inline const char* const kDataFolder = "信息库文件";
inline const char* const kBackupFolder = "信息库备份";
inline const char* const kTimedBackupFolder = "信息库定时备份";
inline const char* const kExportFolder = "导出文档";
inline const char* const kSysFolder = "SysFile";
inline const char* const kCatalogueFile = "XxkList.mrv";
inline const char* const kSettingsFile = "Pirel.ini";
inline const int kProgressMax = 10000;

std::string DataDir();                                // AppDir + "信息库文件/"
std::string CatalogueFile();                          // DataDir() + "XxkList.mrv"
std::string LibraryFile(const std::string& name);    // DataDir() + name + ".xxk"
std::string LibraryFolder(const std::string& name);  // DataDir() + name + "/"
std::string SettingsFile();                           // AppDir + "Pirel.ini"

// Writes a library list to its file with the progress window shown. A failure is
// told to the user with the path and the reason; the result says whether it was written.
bool SaveLibraryFile(tvrlist& list, const std::string& libraryName);
// Writes the catalogue (no progress window); a failure is told the same way.
bool SaveCatalogue();
