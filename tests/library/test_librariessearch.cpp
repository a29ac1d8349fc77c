// Searching every library of a data folder: each told in the catalogue's order with
// what was found by name and content, a library with a password only with it, a
// library read again once its file changed, and the node found again in the records.
#include "library/librariessearch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "library/appfolder.h"
#include "library/library.h"
#include "sampletree.h"
#include "store/storefile.h"
#include "testfiles.h"

namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) { return std::string(PELLICO_FIXTURES_DIR) + "/" + name; }

class LibrariesSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRecordClasses();
    // 甲: a contract whose text holds 付款; 乙: a folder of the same word; 丙: locked.
    Make("甲", "合同资料(合同.docx:5) 说明:6", "");
    fs::copy_file(Fixture("contract.docx"), folders.LibraryFolder("甲") + "合同_5.docx",
                  fs::copy_options::overwrite_existing);
    Make("乙", "付款记录(收据:3)", "");
    Make("丙", "付款计划:4", "钥匙");
  }

  // A library saved with the records of the notation (sampletree.h), each document
  // with its file, and password when not empty.
  void Make(const std::string& name, const std::string& notation, const std::string& password) {
    Library lib(name, folders.DataDir(), nullptr);
    fs::create_directories(lib.Folder());
    PlantTree(lib.Records(), notation, [&](const TCodeOb& doc) { WriteFile(lib.DocFile(doc), doc.Mc + " 内容"); });
    lib.Records().HeadPassword = password;
    ASSERT_TRUE(lib.Save(false));
  }

  // What each library answered, in order: "甲: 合同 name, ...".
  std::vector<std::string> SearchAll(LibrariesSearch& search, const std::string& query,
                                     const std::optional<std::string>& password = std::nullopt) {
    std::vector<std::string> told;
    search.Search({{"甲", {}}, {"乙", {}}, {"丙", password}}, ParseQuery(query), 100, [&](LibraryResults results) {
      std::string line = results.library + ":";
      if (results.outcome == LibraryResults::Outcome::Locked) line += " locked";
      if (results.outcome == LibraryResults::Outcome::Unreadable) line += " unreadable";
      for (const FoundNode& found : results.found)
        line += " " + found.name + (found.match == SearchHit::Content ? " content" : " name");
      told.push_back(line);
    });
    return told;
  }

  TempDir tmp;
  AppFolder folders{tmp.Root() + "app/"};
};

TEST_F(LibrariesSearchTest, EachLibraryIsToldInTurnByNameAndContent) {
  LibrariesSearch search(folders.DataDir(), true);
  EXPECT_EQ(SearchAll(search, "付款"),
            (std::vector<std::string>{"甲: 合同 content", "乙: 付款记录 name", "丙: locked"}));
  EXPECT_EQ(SearchAll(search, "付款", "钥匙"),
            (std::vector<std::string>{"甲: 合同 content", "乙: 付款记录 name", "丙: 付款计划 name"}));
  EXPECT_EQ(SearchAll(search, "付款", "错的"),
            (std::vector<std::string>{"甲: 合同 content", "乙: 付款记录 name", "丙: locked"}));
  // A library missing or damaged is told as unreadable, and the others are searched.
  WriteFile(folders.LibraryFile("乙"), "damaged");
  EXPECT_EQ(SearchAll(search, "说明"), (std::vector<std::string>{"甲: 说明 name", "乙: unreadable", "丙: locked"}));
}

TEST_F(LibrariesSearchTest, ALibraryIsReadAgainOnlyWhenItsFileChanged) {
  LibrariesSearch search(folders.DataDir());
  EXPECT_EQ(SearchAll(search, "收据")[1], "乙: 收据 name");
  Make("乙", "付款记录(发票:3)", "");
  EXPECT_EQ(SearchAll(search, "收据")[1], "乙:");
  EXPECT_EQ(SearchAll(search, "发票")[1], "乙: 发票 name");
}

TEST_F(LibrariesSearchTest, AFoundNodeIsFoundAgainInTheRecords) {
  LibrariesSearch search(folders.DataDir());
  std::vector<FoundNode> found;
  search.Search({{"甲", {}}}, ParseQuery("合同"), 100, [&](LibraryResults results) { found = results.found; });
  ASSERT_EQ(found.size(), 2u);  // 合同 (a document) and 合同资料 (a folder)
  std::unique_ptr<Library> lib = Library::Load("甲", folders.DataDir(), false);
  ASSERT_NE(lib, nullptr);
  for (const FoundNode& node : found) {
    const TCodeOb* record = FindFoundNode(lib->Records(), node);
    ASSERT_NE(record, nullptr) << node.name;
    EXPECT_EQ(record->Mc, node.name);
  }
  FoundNode gone;
  gone.name = "没有";
  gone.path = {"合同资料"};
  EXPECT_EQ(FindFoundNode(lib->Records(), gone), nullptr);
  gone = found[0];
  gone.id = 99;
  EXPECT_EQ(FindFoundNode(lib->Records(), gone), nullptr);
}

}  // namespace
