// The timer of the timed backup and the workspace settings it runs by, and the
// search's reading of scans.
#include <QTimer>

#include "library/backup.h"
#include "shell/appstate.h"
#include "workspace/versionwatcher.h"
#include "workspace/workspacesearch.h"
#include "workspace/workspacewindow.h"

void TTxtFrm::LoadConfig() {
  const WorkspaceSettings s = ReadWorkspaceSettings(SettingsFile());
  TimerBak->stop();
  delOrgMode_ = s.delOrgMode;
  search_->SetOcr(s.ocrScans);
  if (versions_)
    versions_->SetSpaceCap(s.versionCapMb > 0 ? std::optional<int64_t>(s.versionCapMb * 1024 * 1024) : std::nullopt);
  if (const int interval = BackupIntervalMs(s.autoSaveMinutes); interval > 0) {
    TimerBak->setInterval(interval);
    TimerBak->start();
  }
}

// A read-only library belongs to another program, which keeps its own backup.
void TTxtFrm::TimerBakTimer() {
  if (Lib() && !Lib()->ReadOnly()) TimedBackup(*Lib(), Folders().TimedBackupDir(), backupSeen_);
}
