#include "update/updatecheck.h"

#include "platform/fsops.h"
#include "platform/inifile.h"
#include "platform/prompts.h"
#include "update/downfile.h"
#include "update/updatelist.h"
#include "update/updateserver.h"

void CheckForUpdate(const std::string& appDir, TDownFile& downFile, const std::function<void()>& closeMainWindow) {
  const std::string verFile = JoinPath(appDir, kVersionFile);
  downFile.DownLoad(ServerFileAddress(appDir, kVersionFile), verFile, kListFileMaxBytes);
  if (!FileExists(verFile)) return;
  IniFile ver;
  ver.Load(verFile);
  if (ver.GetString("SoftAtt", "Ver", "未知版本!") == kRunningVersion) {
    ShowMessage("已经是最新版本了!!!", kTitleMorv);
    return;
  }
  downFile.DownLoad(ServerFileAddress(appDir, kUpdateListFile), JoinPath(appDir, kUpdateListFile), kListFileMaxBytes);
  const std::string updater = JoinPath(appDir, kUpdaterProgram);
  if (!FileExists(updater)) {
    ShowMessage("暂时没有升级文件！", kTitleMorv);
    return;
  }
  // Varnel ends only when the updater is really there to take over.
  if (!GetPrompts().ShellOpen(updater)) {
    ShowMessage("无法启动升级程序 " + updater + "。", kTitleMorv, MsgIcon::Error);
    return;
  }
  closeMainWindow();
}
