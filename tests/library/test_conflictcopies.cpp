// Conflict copies a synchroniser left in a data folder: which are found and as what.
#include <gtest/gtest.h>

#include "library/conflictcopies.h"
#include "platform/fsops.h"
#include "testfiles.h"

namespace {

const std::string kTag = ".sync-conflict-20261216-103000-ABCDEF1";

// A copy as the tool lists it, its paths within the data folder.
struct Listed {
  std::string library;
  std::string kind;
  std::string copy;
  std::string of;
  bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& l) {
  return out << l.library << " " << l.kind << " " << l.copy << " of " << l.of;
}

std::vector<Listed> Relative(const std::vector<ConflictCopy>& copies, const std::string& dataDir) {
  std::vector<Listed> listed;
  for (const ConflictCopy& c : copies)
    listed.push_back(
        {c.library, ConflictKindName(c.kind), c.copy.substr(dataDir.size()), c.original.substr(dataDir.size())});
  return listed;
}

TEST(ConflictCopies, FoundByKindLibraryByLibraryAndNothingElse) {
  TempDir tmp;
  const std::string data = tmp.Root() + "信息库文件/";
  for (const std::string& file : std::vector<std::string>{
           "XxkList.mrv",
           "XxkList" + kTag + ".mrv",
           "XxkList.mrv.damaged-20261216-103000",
           "甲.xxk",
           "甲" + kTag + ".xxk",
           "甲/合同_5.doc",
           "甲/合同_5" + kTag + ".doc",
           "甲/合同_5 (conflicted copy 2026-12-16 103000).doc",
           "甲/notes" + kTag + ".txt",  // no document's file
           "甲/合同 (1).doc",
           "甲/.回收站/1/files/合同_5" + kTag + ".doc",
           "甲/.版本/index.json",
           "甲/.版本/index" + kTag + ".json",
           "甲/.版本/objects/ab/ab" + kTag,
           "乙" + kTag + ".xxk",  // a library only its copy names
           "乙/账_3" + kTag + ".xls",
           "丙.xxk",
           "丙/说明_7 (Lee's conflicted copy 2026-12-16).xls",
           "丁/账_3" + kTag + ".xls",  // a folder of no library
       })
    WriteFile(data + file, "x");
  ASSERT_TRUE(CreateFolder(data + "甲/表_6" + kTag + ".xls"));  // a folder so named is no copy

  const std::optional<std::vector<ConflictCopy>> found = FindConflictCopies(data);
  ASSERT_TRUE(found);
  const std::vector<Listed> expected = {
      {"", "catalogue", "XxkList" + kTag + ".mrv", "XxkList.mrv"},
      {"丙", "document", "丙/说明_7 (Lee's conflicted copy 2026-12-16).xls", "丙/说明_7.xls"},
      {"乙", "library", "乙" + kTag + ".xxk", "乙.xxk"},
      {"乙", "document", "乙/账_3" + kTag + ".xls", "乙/账_3.xls"},
      {"甲", "library", "甲" + kTag + ".xxk", "甲.xxk"},
      {"甲", "history", "甲/.版本/index" + kTag + ".json", "甲/.版本/index.json"},
      {"甲", "document", "甲/合同_5 (conflicted copy 2026-12-16 103000).doc", "甲/合同_5.doc"},
      {"甲", "document", "甲/合同_5" + kTag + ".doc", "甲/合同_5.doc"},
  };
  EXPECT_EQ(Relative(*found, data), expected);
  EXPECT_EQ(found->front().name,
            (ConflictName{Synchroniser::Syncthing, "XxkList.mrv", "ABCDEF1", "2026-12-16 10:30:00"}));

  // One library's, as an open library asks.
  EXPECT_EQ(Relative(FindLibraryConflictCopies(data, "甲"), data),
            std::vector<Listed>(expected.begin() + 4, expected.end()));
  EXPECT_TRUE(FindLibraryConflictCopies(data, "戊").empty());

  EXPECT_FALSE(FindConflictCopies(tmp.Root() + "nowhere/"));
}

}  // namespace
