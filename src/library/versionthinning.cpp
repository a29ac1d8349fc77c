/*
 * Picks the versions that may be let go, by two separate rules, and only returns them.
 * VersionsPastAge gives each version older than a day a calendar period whose kind follows its
 * age, and keeps the newest of each period. VersionsOverCap counts the versions that name each
 * object, then drops versions of every document oldest first until the objects still named fit the
 * cap. Both spare what AlwaysKept picks.
 */
#include "library/versionthinning.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <tuple>
#include <utility>

namespace {

constexpr int64_t kDay = 24 * 3600;
constexpr int64_t kKeepAllFor = kDay;
constexpr int64_t kDailyFor = 30 * kDay;
constexpr int64_t kWeeklyFor = 182 * kDay;  // six months

// First and last go by position in the vector, not by time; any other version stays only with a
// non-empty label.
bool AlwaysKept(const std::vector<Version>& versions, size_t i) {
  return i == 0 || i + 1 == versions.size() || !versions[i].label.empty();
}

// The calendar day of a local date, counted from 1970-01-01.
int64_t DayNumber(std::tm date) {
  // Midnight of the date read back as UTC is a whole multiple of kDay, so the division is exact
  // and the zone's offset never moves the day.
  date.tm_hour = date.tm_min = date.tm_sec = 0;
  return static_cast<int64_t>(timegm(&date)) / kDay;
}

// The period that keeps one version of its age: a day, a week or a month, each
// numbered within its kind.
enum class Span { Day, Week, Month };
using Period = std::pair<Span, int64_t>;

Period PeriodOf(int64_t time, int64_t age) {
  const auto when = static_cast<std::time_t>(time);
  std::tm local{};
  localtime_r(&when, &local);
  // The age picks the kind of period and the local time its number; for weeks, days 3 and 4 give
  // (3+3)/7 = 0 and (4+3)/7 = 1.
  if (age < kDailyFor) return {Span::Day, DayNumber(local)};
  // 1970-01-01 was a Thursday: three days on, weeks begin on Mondays.
  if (age < kWeeklyFor) return {Span::Week, (DayNumber(local) + 3) / 7};
  return {Span::Month, (local.tm_year + 1900) * int64_t{12} + local.tm_mon};
}

}  // namespace

std::vector<int32_t> VersionsPastAge(const std::vector<Version>& versions, int64_t now) {
  std::vector<std::optional<Period>> periods(versions.size());  // none for the last 24 hours
  std::map<Period, size_t> newest;                              // the version each period keeps
  for (size_t i = 0; i < versions.size(); ++i) {
    // A time after now gives a negative age, which is kept like the last 24 hours.
    const int64_t age = now - versions[i].time;
    if (age < kKeepAllFor) continue;
    periods[i] = PeriodOf(versions[i].time, age);
    const auto [kept, first] = newest.try_emplace(*periods[i], i);
    // By time, then by k (versions stand by k).
    if (!first && versions[i].time >= versions[kept->second].time) kept->second = i;
  }
  std::vector<int32_t> past;
  for (size_t i = 0; i < versions.size(); ++i)
    if (periods[i] && newest[*periods[i]] != i && !AlwaysKept(versions, i)) past.push_back(versions[i].k);
  return past;
}

std::vector<VersionRef> VersionsOverCap(const VersionIndex& index, const std::map<std::string, int64_t>& objectBytes,
                                        int64_t cap) {
  const auto bytesOf = [&](const std::string& hash) {
    const auto it = objectBytes.find(hash);
    return it == objectBytes.end() ? 0 : it->second;
  };
  // Versions that always stay are counted too, so an object they name is never released.
  std::map<std::string, int> uses;
  for (const auto& [id, history] : index)
    for (const Version& v : history.versions)
      for (const std::string& chunk : v.chunks) ++uses[chunk];
  int64_t stored = 0;
  for (const auto& [hash, n] : uses) stored += bytesOf(hash);

  struct Candidate {
    int64_t time;
    VersionRef ref;
    const Version* version;
  };
  std::vector<Candidate> candidates;
  for (const auto& [id, history] : index)
    for (size_t i = 0; i < history.versions.size(); ++i)
      if (!AlwaysKept(history.versions, i))
        candidates.push_back({history.versions[i].time, {id, history.versions[i].k}, &history.versions[i]});
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.time, a.ref.id, a.ref.k) < std::tie(b.time, b.ref.id, b.ref.k);
  });

  std::vector<VersionRef> past;
  for (const Candidate& c : candidates) {
    // Checked before each drop: already under the cap, nothing goes; still over after the last
    // candidate, every candidate is returned.
    if (stored <= cap) break;
    for (const std::string& chunk : c.version->chunks)
      if (--uses[chunk] == 0) stored -= bytesOf(chunk);
    past.push_back(c.ref);
  }
  return past;
}
