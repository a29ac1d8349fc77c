#include "library/conflictnames.h"

#include <array>
#include <regex>
#include <vector>

namespace {

// One form of name: its pattern, whose first group is the name before the tag and
// last the extension, and which groups hold the device and the three numbers of the
// date and of the time (0 for none).
struct Form {
  Synchroniser synchroniser;
  std::regex pattern;
  int device;
  int date;
  int clock;
};

// What every tag holds, looked for before any pattern: most names hold none.
constexpr std::string_view kEveryTagHolds = "onflict";

const std::vector<Form>& Forms() {
  static const std::vector<Form> forms = {
      {.synchroniser = Synchroniser::Syncthing,
       .pattern = std::regex(
           R"(^(.*)\.sync-conflict-(\d{4})(\d{2})(\d{2})-(\d{2})(\d{2})(\d{2})(?:-([A-Z0-9]{7}))?(\.[^.]*)?$)"),
       .device = 8,
       .date = 2,
       .clock = 5},
      {.synchroniser = Synchroniser::Nextcloud,
       .pattern = std::regex(
           R"(^(.+) \(conflicted copy (?:([^()]+) )?(\d{4})-(\d{2})-(\d{2}) (\d{2})(\d{2})(\d{2})\)(\.[^.]*)?$)"),
       .device = 2,
       .date = 3,
       .clock = 6},
      // ownCloud before 2.5.
      {.synchroniser = Synchroniser::Nextcloud,
       .pattern = std::regex(R"(^(.+)_conflict-(?:([^-]+)-)?(\d{4})(\d{2})(\d{2})-(\d{2})(\d{2})(\d{2})(\.[^.]*)?$)"),
       .device = 2,
       .date = 3,
       .clock = 6},
      // Dropbox's own, and Maestral's.
      {.synchroniser = Synchroniser::Dropbox,
       .pattern = std::regex(
           R"(^(.+) \((.+)(?:'|’)s conflict(?:ed|ing) copy(?: (\d{4})-(\d{2})-(\d{2}))?(?: \(\d+\))?\)(\.[^.]*)?$)"),
       .device = 2,
       .date = 3,
       .clock = 0},
      {.synchroniser = Synchroniser::Seafile,
       .pattern =
           std::regex(R"(^(.+) \(SFConflict (?:(\S+) )?(\d{4})-(\d{2})-(\d{2})-(\d{2})-(\d{2})-(\d{2})\)(\.[^.]*)?$)"),
       .device = 2,
       .date = 3,
       .clock = 6},
      {.synchroniser = Synchroniser::Resilio,
       .pattern = std::regex(R"(^(.+)\.Conflict\d*(\.[^.]*)?$)"),
       .device = 0,
       .date = 0,
       .clock = 0},
  };
  return forms;
}

int Number(const std::ssub_match& digits) { return std::stoi(digits.str()); }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool ValidDate(int year, int month, int day) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1970 || month < 1 || month > 12 || day < 1) return false;
  return day <= kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// The three numbers from group first on, joined by separator, each of two digits
// (the year of four); empty when they are no date (or time) at all.
std::string DateText(const std::smatch& m, int first) {
  const int year = Number(m[first]), month = Number(m[first + 1]), day = Number(m[first + 2]);
  return ValidDate(year, month, day) ? m[first].str() + "-" + m[first + 1].str() + "-" + m[first + 2].str() : "";
}

std::string ClockText(const std::smatch& m, int first) {
  const int hour = Number(m[first]), minute = Number(m[first + 1]), second = Number(m[first + 2]);
  if (hour > 23 || minute > 59 || second > 59) return "";
  return m[first].str() + ":" + m[first + 1].str() + ":" + m[first + 2].str();
}

}  // namespace

std::optional<ConflictName> ParseConflictName(std::string_view fileName) {
  if (fileName.find(kEveryTagHolds) == std::string_view::npos) return std::nullopt;
  const std::string name(fileName);
  for (const Form& form : Forms()) {
    std::smatch m;
    if (!std::regex_match(name, m, form.pattern)) continue;
    ConflictName found;
    found.synchroniser = form.synchroniser;
    found.original = m[1].str() + m[m.size() - 1].str();
    if (form.device) found.device = m[form.device].str();
    if (form.date && m[form.date].matched) {
      found.time = DateText(m, form.date);
      if (found.time.empty()) continue;
      if (form.clock) {
        const std::string clock = ClockText(m, form.clock);
        if (clock.empty()) continue;
        found.time += " " + clock;
      }
    }
    if (found.original.empty()) continue;
    return found;
  }
  return std::nullopt;
}

const char* SynchroniserName(Synchroniser synchroniser) {
  switch (synchroniser) {
    case Synchroniser::Syncthing:
      return "syncthing";
    case Synchroniser::Nextcloud:
      return "nextcloud";
    case Synchroniser::Dropbox:
      return "dropbox";
    case Synchroniser::Seafile:
      return "seafile";
    case Synchroniser::Resilio:
      break;
  }
  return "resilio";
}

std::string ConflictLabel(const ConflictName& name) {
  std::string label = "冲突副本";
  for (const std::string* given : {&name.device, &name.time})
    if (!given->empty()) label += " " + *given;
  return label;
}
