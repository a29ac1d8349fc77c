// Release versions such as "V4.2": an optional "V" (either case), then whole
// numbers joined by ".". Versions are compared number by number, a missing number
// counting as 0 ("V4.2" and "V4.2.0" are one version, "V4.10" is newer than "V4.9").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using ReleaseVersion = std::vector<uint64_t>;

// The numbers of text (blanks around it allowed); nothing when it is not a version.
std::optional<ReleaseVersion> ParseVersion(const std::string& text);
// True when candidate is newer than installed; false when either is not a version.
bool IsNewerVersion(const std::string& candidate, const std::string& installed);
