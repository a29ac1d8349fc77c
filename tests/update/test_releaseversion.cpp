// Release versions: what reads as a version, and which of two is newer.
#include <gtest/gtest.h>

#include "update/releaseversion.h"

namespace {

TEST(ParseVersion, TableOfTexts) {
  const std::pair<const char*, std::optional<ReleaseVersion>> cases[] = {
      {"V4.2", ReleaseVersion{4, 2}},
      {"v4.2", ReleaseVersion{4, 2}},
      {" V4.2.1 ", ReleaseVersion{4, 2, 1}},
      {"4", ReleaseVersion{4}},
      {"V007.0", ReleaseVersion{7, 0}},
      {"", std::nullopt},
      {"V", std::nullopt},
      {"未知版本!", std::nullopt},
      {"V4.", std::nullopt},
      {"V.4", std::nullopt},
      {"V4..2", std::nullopt},
      {"V4.x", std::nullopt},
      {"V4.-2", std::nullopt},
      {"V4 .2", std::nullopt},
      {"VV4.2", std::nullopt},
      {"V4.1234567890", std::nullopt},  // more digits than any version has
  };
  for (const auto& [text, version] : cases) EXPECT_EQ(ParseVersion(text), version) << "\"" << text << "\"";
}

TEST(IsNewerVersion, TableOfPairs) {
  struct Case {
    const char* candidate;
    const char* installed;
    bool newer;
  };
  const Case cases[] = {
      {"V4.3", "V4.2", true},      {"V4.2", "V4.2", false},   {"V4.1", "V4.2", false},  {"V4.10", "V4.9", true},
      {"V5", "V4.9.9", true},      {"V4.2.0", "V4.2", false}, {"V4.2.1", "V4.2", true}, {"v4.3", "V4.2", true},
      {"V4.2", "V4.2.0.1", false}, {"", "V4.2", false},       {"V4.3", "", false},      {"V4.3", "未知版本!", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsNewerVersion(c.candidate, c.installed), c.newer) << c.candidate << " over " << c.installed;
}

}  // namespace
