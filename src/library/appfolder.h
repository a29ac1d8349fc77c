// The application folder's layout: the folders and files below AppDir that the
// programs keep, named as the installation lays them out.
#pragma once

#include <string>

#include "store/records.h"

inline const char* const kDataFolder = "信息库文件";
inline const char* const kBackupFolder = "信息库备份";
inline const char* const kTimedBackupFolder = "信息库定时备份";
inline const char* const kExportFolder = "导出文档";
inline const char* const kSysFolder = "SysFile";
inline const char* const kLibraryBinFolder = "信息库回收站";
inline const char* const kSearchIndexFolder = "搜索索引";
inline const char* const kCatalogueFile = "XxkList.mrv";
inline const char* const kSettingsFile = "Pirel.ini";
// The progress count written into every header of the programs' store files.
inline const int kProgressMax = 10000;

// Paths below one application folder. dir ends in "/".
struct AppFolder {
  std::string dir;

  std::string DataDir() const { return dir + kDataFolder + "/"; }
  std::string CatalogueFile() const { return DataDir() + kCatalogueFile; }
  std::string LibraryFile(const std::string& name) const { return DataDir() + name + ".xxk"; }
  std::string LibraryFolder(const std::string& name) const { return DataDir() + name + "/"; }
  std::string SettingsFile() const { return dir + kSettingsFile; }
  std::string ExportDir() const { return dir + kExportFolder + "/"; }
  std::string BackupDir() const { return dir + kBackupFolder + "/"; }
  std::string TimedBackupDir() const { return dir + kTimedBackupFolder + "/"; }
  // Where libraries deleted in the ledger wait (librarybin.h).
  std::string LibraryBinDir() const { return dir + kLibraryBinFolder + "/"; }
  // The search index of a library (contentindex.h): a cache outside its document
  // folder, so that backups and exports leave it behind.
  std::string SearchIndexDir(const std::string& name) const { return dir + kSearchIndexFolder + "/" + name + "/"; }
  // SysFile/Blank.doc or SysFile/Blank.xls, the template of a new blank document;
  // Blank.docx or Blank.xlsx when new documents are made in Office Open XML.
  std::string TemplateFile(TDocType kind, bool openXml = false) const {
    return dir + kSysFolder + (kind == DtXls ? "/Blank.xls" : "/Blank.doc") + (openXml ? "x" : "");
  }
};
