/*
 * Keeps the last chosen folder in a static for the whole session. Until a file is remembered,
 * dialogs start in Documents, or in home when Documents is missing.
 */
#include "shell/startfolder.h"

#include <QDir>
#include <QStandardPaths>

namespace {

std::string& LastFolder() {
  static std::string folder;
  return folder;
}

}  // namespace

std::string UserFilesFolder() {
  if (!LastFolder().empty()) return LastFolder();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return (QDir(documents).exists() ? documents : QDir::homePath()).toStdString();
}

void RememberUserFile(const std::string& file) {
  // A name without "/" leaves the remembered folder as it was. The kept folder ends with "/", for
  // example "/home/u/" from "/home/u/a.txt".
  const size_t slash = file.rfind('/');
  if (slash != std::string::npos) LastFolder() = file.substr(0, slash + 1);
}
