// Timed backup of the open library and the workspace settings it runs by.
// The backup of library N goes to AppDir + "信息库定时备份/": the library file,
// written from memory, as N + "bak.xxk", and the document folder copied into
// N + "bak/". Files that left the library stay in the backup folder.
#pragma once

#include <string>

#include "platform/filestamp.h"

class Library;

// The workspace settings of section "Config" of the settings file. A missing file
// or key gives the defaults; values beyond int are saturated.
struct WorkspaceSettings {
  int autoSaveMinutes = 0;  // "AutoSaveTime": minutes between backups, 0 or less is off
  int delOrgMode = 1;       // "IsDelOrgNode": 1 makes a drag in the tree a move
  // "NewDocFormat": 1 makes new blank documents .docx and .xlsx (Office Open XML),
  // anything else .doc and .xls (Office 97-2003).
  bool openXmlDocuments = false;
  // "VersionCapMB": the most the version history of a library may take, in MiB; 0
  // or less lets it take as much as the library's documents themselves.
  long long versionCapMb = 0;
  // "OcrScans": 1 (the default) has the search read the text of pictures and scans
  // by OCR; true only when Tesseract is installed too.
  bool ocrScans = true;
};
inline const char* const kOcrScansKey = "OcrScans";
inline const char* const kNewDocFormatKey = "NewDocFormat";
inline const char* const kVersionCapKey = "VersionCapMB";
WorkspaceSettings ReadWorkspaceSettings(const std::string& settingsPath);

// The timer interval for the backup in milliseconds: 0 when the backup is off,
// otherwise minutes x 60000, or the largest interval the timer takes when that
// would not fit.
int BackupIntervalMs(long long minutes);

// Copies the source tree into target like CopyFolderTree, but leaves alone each
// file whose copy in target already has the same size and modification time, and
// gives every copy its source's modification time, so a repeated backup copies only
// what changed. Afterwards target holds what a full copy would leave. False when
// the source cannot be read.
bool BackupFolderTree(const std::string& source, const std::string& target);

// The backup of a library into backupDir: its file written from memory as
// NAME + "bak.xxk", its document folder copied into NAME + "bak/". The backup file is
// written only while it is the one seen stamps (or there is none): one that another
// program wrote since is newer than this backup and stays. seen then stamps what was
// written. False when the backup file was left alone or could not be written.
bool TimedBackup(Library& lib, const std::string& backupDir, FileStamp& seen);
std::string TimedBackupFile(const Library& lib, const std::string& backupDir);
