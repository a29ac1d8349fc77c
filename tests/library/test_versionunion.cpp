// Two copies of the version index joined: every version of either kept, this side's
// numbers kept, the other side's new contents appended by time, labels of both.
#include <gtest/gtest.h>

#include "library/versionunion.h"
#include "platform/sha256.h"

namespace {

// A version of content (its hash standing for it) at time, with a label.
Version V(int32_t k, const std::string& content, int64_t time, const std::string& label = "") {
  Version v;
  v.k = k;
  v.time = time;
  v.size = static_cast<int64_t>(content.size());
  v.sha256 = Sha256Hex(content);
  v.file = "合同_5.doc";
  v.label = label;
  return v;
}

// Each version as content-free text: "k:time:label".
std::vector<std::string> Rows(const DocumentHistory& history) {
  std::vector<std::string> rows;
  for (const Version& v : history.versions)
    rows.push_back(std::to_string(v.k) + ":" + std::to_string(v.time) + ":" + v.label);
  return rows;
}

const SeenFile kOurSeen{5, 100, 42, Sha256Hex("b")};
const SeenFile kTheirSeen{6, 200, 77, Sha256Hex("d")};

TEST(VersionUnion, TheirNewContentsFollowOursByTimeAndSharedOnesKeepOurNumbers) {
  VersionIndex ours, theirs;
  ours[5] = {{V(1, "a", 10), V(2, "b", 20, "我的")}, kOurSeen};
  // Theirs numbered otherwise: "a" is their 2, and their 3 was taken before their 4.
  theirs[5] = {{V(2, "a", 10, "签字前"), V(3, "d", 40), V(4, "c", 30), V(6, "b", 50, "他的")}, kTheirSeen};
  const VersionIndex joined = JoinedIndex(ours, theirs);
  EXPECT_EQ(Rows(joined.at(5)), (std::vector<std::string>{"1:10:签字前", "2:20:我的 / 他的", "3:30:", "4:40:"}));
  EXPECT_EQ(joined.at(5).versions[2].sha256, Sha256Hex("c"));
  EXPECT_EQ(joined.at(5).seen, kOurSeen);
  // Joined again, from either side's result: nothing more.
  EXPECT_EQ(JoinedIndex(joined, theirs), joined);
  EXPECT_EQ(JoinedIndex(joined, joined), joined);
}

TEST(VersionUnion, ADocumentOfOneSideComesWholeAndOnlyOurSeenStays) {
  VersionIndex ours, theirs;
  ours[0] = {{V(3, "library", 5)}, kOurSeen};
  theirs[7] = {{V(2, "x", 10, "标签"), V(5, "y", 20)}, kTheirSeen};
  const VersionIndex joined = JoinedIndex(ours, theirs);
  EXPECT_EQ(joined.at(0), ours.at(0));
  EXPECT_EQ(Rows(joined.at(7)), (std::vector<std::string>{"2:10:标签", "5:20:"}));
  EXPECT_FALSE(joined.at(7).seen);
  EXPECT_EQ(JoinedIndex(ours, {}), ours);
  EXPECT_EQ(JoinedIndex({}, ours).at(0).versions, ours.at(0).versions);
}

TEST(VersionUnion, AContentTheyHoldTwiceComesOnceWithBothLabels) {
  VersionIndex ours, theirs;
  ours[5] = {{V(1, "a", 10)}, std::nullopt};
  theirs[5] = {{V(1, "a", 10), V(2, "e", 20, "甲"), V(3, "f", 30), V(4, "e", 40, "乙")}, std::nullopt};
  EXPECT_EQ(Rows(JoinedIndex(ours, theirs).at(5)), (std::vector<std::string>{"1:10:", "2:20:甲 / 乙", "3:30:"}));
}

}  // namespace
