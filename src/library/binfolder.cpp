/*
 * Names, lists and empties the items of a bin folder, where each item is a subfolder named by the
 * local time of its creation plus a counter. NewBinItemId probes names until one is free.
 * BinItemIds keeps the entries that pass IsBinItemId and sorts them in descending order, so the
 * newest stamps come first.
 */
#include "library/binfolder.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/fsops.h"

namespace {

std::string FormatNow(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

}  // namespace

std::string NewBinItemId(const std::string& bin) {
  const std::string stamp = FormatNow("%Y%m%d-%H%M%S");
  // Two deletions in the same second get the endings -0001 and -0002.
  for (int n = 1;; ++n) {
    char id[48];
    std::snprintf(id, sizeof id, "%s-%04d", stamp.c_str(), n);
    if (!FolderExists(bin + id)) return id;
  }
}

bool IsBinItemId(const std::string& id) { return IsSafeFileName(id) && id[0] != '.'; }

std::vector<std::string> BinItemIds(const std::string& bin) {
  std::vector<std::string> ids;
  for (const std::string& name : FolderEntries(bin))
    if (IsBinItemId(name) && FolderExists(bin + name)) ids.push_back(name);
  // The stamps have a fixed width, so sorting the text in reverse puts the newest first.
  std::sort(ids.rbegin(), ids.rend());
  return ids;
}

bool RemoveBinItems(const std::string& bin) {
  bool removed = true;
  // DeleteFolderTree runs before the &&, so every item is tried even after a failure.
  for (const std::string& id : BinItemIds(bin)) removed = DeleteFolderTree(bin + id) && removed;
  return removed;
}

std::string BinTimeNow() { return FormatNow("%Y-%m-%d %H:%M"); }
