/*
 * Reads and writes single integer preferences. Each call loads the whole file afresh, so a write
 * changes one key and keeps the rest.
 */
#include "shell/userprefs.h"

#include <QStandardPaths>

#include "platform/fsops.h"
#include "platform/inifile.h"

std::string UserPrefsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() + "/Pellico/Varnel.ini";
}

long long UserPref(const std::string& section, const std::string& key, long long def) {
  IniFile file;
  file.Load(UserPrefsFile());
  return file.GetInt(section, key, def);
}

bool SetUserPref(const std::string& section, const std::string& key, long long value) {
  const std::string path = UserPrefsFile();
  IniFile file;
  file.Load(path);
  file.SetInt(section, key, value);
  // The folder, everything before the last "/", is created before saving, since a first save may
  // find no config folder.
  return CreateFolder(path.substr(0, path.rfind('/'))) && file.Save(path);
}
