#include "cataloguecore/cataloguedates.h"

#include <cmath>
#include <cstdint>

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

double NowCreDate() {
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  const double milliseconds = static_cast<double>(now.tv_nsec / 1000000);
  return CreDateOfTime(now.tv_sec) + milliseconds / (1000.0 * kSecondsPerDay);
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
