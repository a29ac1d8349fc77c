// How the history windows show versions: their time and size, and the list of them.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library/versionindex.h"

class QTreeWidget;

// Local time of seconds since the epoch, "2026-01-02 09:30:00".
std::string LocalTimeText(int64_t time);

// "532 B", "12.3 KB", "4.0 MB".
QString SizeText(int64_t bytes);

// Fills the list with a row for each version (cells: its texts, the second the size,
// aligned right), the version k selected when it is there, else the first.
void ListVersions(QTreeWidget& list, const std::vector<Version>& versions, int32_t k,
                  const std::function<QStringList(const Version&)>& cells);
// The version of the list's selected row, null when none.
const Version* SelectedVersion(const QTreeWidget& list, const std::vector<Version>& versions);
