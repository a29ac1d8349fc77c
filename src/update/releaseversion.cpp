#include "update/releaseversion.h"

#include <algorithm>

#include "platform/text.h"

namespace {

// More digits than this could overflow the number; no real version has them.
constexpr size_t kMaxDigits = 9;

// The version without the numbers that follow its last non-zero one.
ReleaseVersion Trimmed(ReleaseVersion v) {
  while (!v.empty() && v.back() == 0) v.pop_back();
  return v;
}

}  // namespace

std::optional<ReleaseVersion> ParseVersion(const std::string& text) {
  std::string s = TrimBlanks(text);
  if (!s.empty() && (s[0] == 'V' || s[0] == 'v')) s.erase(0, 1);
  ReleaseVersion numbers;
  size_t at = 0;
  while (true) {
    const size_t end = std::min(s.find('.', at), s.size());
    const std::string part = s.substr(at, end - at);
    if (part.empty() || part.size() > kMaxDigits ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    numbers.push_back(std::stoull(part));
    if (end == s.size()) return numbers;
    at = end + 1;
  }
}

bool IsNewerVersion(const std::string& candidate, const std::string& installed) {
  const std::optional<ReleaseVersion> c = ParseVersion(candidate);
  const std::optional<ReleaseVersion> i = ParseVersion(installed);
  return c && i && Trimmed(*c) > Trimmed(*i);
}
