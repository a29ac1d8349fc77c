#include "update/updatecheck.h"

#include "platform/fsops.h"
#include "platform/inifile.h"
#include "platform/prompts.h"
#include "update/downfile.h"
#include "update/downloadfailure.h"
#include "update/updatelist.h"
#include "update/updateserver.h"

namespace {

// Fetches name from the server into appDir. A failure is told, unless the user
// cancelled the download: then the check ends without a word.
bool FetchIntoAppDir(const std::string& appDir, TDownFile& downFile, const std::string& name, const std::string& what) {
  if (downFile.DownLoad(ServerFileAddress(appDir, name), JoinPath(appDir, name), kListFileMaxBytes)) return true;
  if (downFile.LastFailure() != TDownFailure::Cancelled)
    ShowMessage(DownloadFailureText(downFile, what + " " + name), kTitleMorv, MsgIcon::Error);
  return false;
}

}  // namespace

void CheckForUpdate(const std::string& appDir, TDownFile& downFile, const std::function<void()>& closeMainWindow) {
  if (!FetchIntoAppDir(appDir, downFile, kVersionFile, "版本文件")) return;
  IniFile ver;
  ver.Load(JoinPath(appDir, kVersionFile));
  if (ver.GetString("SoftAtt", "Ver", "未知版本!") == kRunningVersion) {
    ShowMessage("已经是最新版本了!!!", kTitleMorv);
    return;
  }
  if (!FetchIntoAppDir(appDir, downFile, kUpdateListFile, "升级列表")) return;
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
