#include "library/catalogue.h"

#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "library/appfolder.h"
#include "library/library.h"
#include "platform/fsops.h"
#include "store/storefile.h"

namespace {

// Days from 1 March of year 0 to the date: the civil calendar counted without a
// table, so that any year works.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra);
}

const int64_t kEpochDays = DaysFromCivil(1899, 12, 30);
constexpr int kSecondsPerDay = 86400;

}  // namespace

double CreDateOfTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  const int64_t days = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                     static_cast<unsigned>(local.tm_mday)) -
                       kEpochDays;
  const int seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return static_cast<double>(days) + static_cast<double>(seconds) / kSecondsPerDay;
}

std::string CreDateText(double creDate) {
  // The whole part counts days (negative before the epoch); the fraction is the time
  // of day whatever the sign.
  const double whole = std::trunc(creDate);
  int64_t seconds = std::llround(std::fabs(creDate - whole) * kSecondsPerDay);
  int64_t days = static_cast<int64_t>(whole) + kEpochDays;
  if (seconds >= kSecondsPerDay) {
    seconds -= kSecondsPerDay;
    ++days;
  }
  // Back from days to the civil date, the inverse of DaysFromCivil.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shifted = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
  const int64_t year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2);
  const int secondOfDay = static_cast<int>(seconds);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02d", static_cast<long long>(year), month, day,
                secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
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
