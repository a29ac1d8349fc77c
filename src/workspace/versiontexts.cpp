#include "workspace/versiontexts.h"

#include <QDateTime>

std::string LocalTimeText(int64_t time) {
  return QDateTime::fromSecsSinceEpoch(time).toString("yyyy-MM-dd hh:mm:ss").toStdString();
}

QString SizeText(int64_t bytes) {
  if (bytes < 1024) return QString::number(bytes) + " B";
  double size = bytes / 1024.0;
  const char* unit = "KB";
  for (const char* larger : {"MB", "GB", "TB"}) {
    if (size < 1024) break;
    size /= 1024;
    unit = larger;
  }
  return QString::number(size, 'f', 1) + " " + unit;
}
