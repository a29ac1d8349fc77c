#include "library/catalogue.h"

#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "library/appfolder.h"
#include "library/library.h"
#include "platform/fsops.h"
#include "store/storefile.h"

namespace {

// 30 December 1899 as days before 1 January 1970.
constexpr int64_t kEpochDays = 25569;
constexpr int64_t kSecondsPerDay = 86400;

}  // namespace

double CreDateOfTime(std::time_t when) {
  // The local time read as if it were UTC: seconds since 1970 on the local calendar.
  std::tm local{};
  localtime_r(&when, &local);
  const auto seconds = static_cast<int64_t>(timegm(&local));
  return static_cast<double>(seconds) / kSecondsPerDay + static_cast<double>(kEpochDays);
}

std::string CreDateText(double creDate) {
  // The whole part counts days (negative before the epoch); the fraction is the time
  // of day whatever the sign.
  const double whole = std::trunc(creDate);
  const int64_t seconds = std::llround(std::fabs(creDate - whole) * kSecondsPerDay);
  const auto at = static_cast<std::time_t>((static_cast<int64_t>(whole) - kEpochDays) * kSecondsPerDay + seconds);
  std::tm civil{};
  gmtime_r(&at, &civil);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &civil);
  return text;
}

std::unique_ptr<TGcList> CatalogueFromLibraryFiles(const std::string& dataDir) {
  std::vector<std::pair<std::string, double>> found;
  for (const std::string& file : FolderEntries(dataDir)) {
    if (file.size() <= 4 || file.compare(file.size() - 4, 4, ".xxk") != 0) continue;
    const std::string name = file.substr(0, file.size() - 4);
    struct stat about {};
    if (!UsableLibraryName(name) || stat((dataDir + file).c_str(), &about) != 0 || !S_ISREG(about.st_mode)) continue;
    found.emplace_back(name, CreDateOfTime(about.st_mtime));
  }
  std::sort(found.begin(), found.end());
  auto list = std::make_unique<TGcList>();
  for (const auto& [name, date] : found) {
    auto entry = std::make_unique<TGcOb>();
    entry->Mc = name;
    entry->CreDate = date;
    list->AddOb(std::move(entry));
  }
  return list;
}

CatalogueRead ReadCatalogue(const std::string& dataDir) {
  CatalogueRead read;
  read.list = std::make_unique<TGcList>();
  const std::string file = dataDir + kCatalogueFile;
  // Stamped before reading: a change made while it is read counts as a change.
  read.stamp = StampOf(file);
  if (!FileExists(file)) return read;
  try {
    if (LoadFile(*read.list, file, false)) return read;
    read.damage = "密码不正确或未输入";
  } catch (const std::exception& error) {
    read.damage = error.what();
  }
  read.list = CatalogueFromLibraryFiles(dataDir);
  return read;
}
