// Where records put onto another record go: folders take them last inside, documents
// before themselves or last in their folder, as the command's rule says.
#include "library/placement.h"
#include "libraryfixture.h"

namespace {

class PlacementTest : public LibraryTest {
 protected:
  void SetUp() override { MakeSample(); }
};

TEST_F(PlacementTest, FoldersTakeRecordsLastInsideAndDocumentsByTheRule) {
  TGcOb foreign;  // a record of another class
  struct Case {
    const char* what;
    TCodeOb* folder;  // holding the target, null for the top level
    int index;
    TVrOb* target;
    OntoDocument rule;
    std::optional<Place> place;
  } cases[] = {
      {"a folder", nullptr, 0, &Rec("财务"), OntoDocument::Before, Place{&Rec("财务"), -1}},
      {"a folder without child list", nullptr, 1, &Rec("人事"), OntoDocument::LastInItsFolder, Place{&Rec("人事"), -1}},
      {"a document, before it", &Rec("财务"), 1, &Rec("财务", "季度"), OntoDocument::Before, Place{&Rec("财务"), 1}},
      {"a document, into its folder", &Rec("财务"), 1, &Rec("财务", "季度"), OntoDocument::LastInItsFolder,
       Place{&Rec("财务"), -1}},
      {"a top-level document, before it", nullptr, 2, &Rec("说明"), OntoDocument::Before, Place{nullptr, 2}},
      {"a top-level document, into the top level", nullptr, 2, &Rec("说明"), OntoDocument::LastInItsFolder,
       Place{nullptr, -1}},
      {"a record of another class", nullptr, 3, &foreign, OntoDocument::Before, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Place> place = PlaceOnto(c.folder, c.index, c.target, c.rule);
    ASSERT_EQ(place.has_value(), c.place.has_value());
    if (!place) continue;
    EXPECT_EQ(place->folder, c.place->folder);
    EXPECT_EQ(place->at, c.place->at);
  }
  EXPECT_EQ(Rec("人事").ChildList, nullptr) << "a place is an answer, not a change";
}

}  // namespace
