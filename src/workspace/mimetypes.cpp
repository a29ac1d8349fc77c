/*
 * Asks the shared MIME database for a document's type, by name and by content, and for the icon
 * theme's picture chosen by name alone.
 */
#include "workspace/mimetypes.h"

#include <QMimeDatabase>

std::string DocumentMimeType(const std::string& path) {
  return QMimeDatabase().mimeTypeForFile(QString::fromStdString(path)).name().toStdString();
}

QIcon ThemeIconForName(const std::string& fileName) {
  const QMimeType type =
      QMimeDatabase().mimeTypeForFile(QString::fromStdString(fileName), QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName());
  // A type with no themed icon of its own takes its generic type's picture.
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  return icon;
}
