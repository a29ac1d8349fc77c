/*
 * Formats version times and sizes, and fills a QTreeWidget with one row for each version;
 * SelectedVersion maps a row's index back into the same vector.
 */
#include "workspace/versiontexts.h"

#include <QDateTime>
#include <QTreeWidget>

std::string LocalTimeText(int64_t time) {
  return QDateTime::fromSecsSinceEpoch(time).toString("yyyy-MM-dd hh:mm:ss").toStdString();
}

QString SizeText(int64_t bytes) {
  if (bytes < 1024) return QString::number(bytes) + " B";
  double size = bytes / 1024.0;
  const char* unit = "KB";
  for (const char* larger : {"MB", "GB", "TB"}) {
    // Each pass moves one unit up while the size is at least 1024, stopping at TB. For example,
    // 5,000,000 bytes is 4882.8 KB, then 4.8 MB.
    if (size < 1024) break;
    size /= 1024;
    unit = larger;
  }
  return QString::number(size, 'f', 1) + " " + unit;
}

void ListVersions(QTreeWidget& list, const std::vector<Version>& versions, int32_t k,
                  const std::function<QStringList(const Version&)>& cells) {
  list.clear();
  for (const Version& version : versions) {
    auto* item = new QTreeWidgetItem(&list, cells(version));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // If several versions share k, the last of them ends up current.
    if (version.k == k) list.setCurrentItem(item);
  }
  if (!list.currentItem() && !versions.empty()) list.setCurrentItem(list.topLevelItem(0));
}

const Version* SelectedVersion(const QTreeWidget& list, const std::vector<Version>& versions) {
  QTreeWidgetItem* item = list.currentItem();
  // A current item that is not selected counts as no selection.
  const int index = item && item->isSelected() ? list.indexOfTopLevelItem(item) : -1;
  return index >= 0 && index < static_cast<int>(versions.size()) ? &versions[static_cast<size_t>(index)] : nullptr;
}
