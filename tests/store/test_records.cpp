// Catalogue and library records: element access, the id counter, searches and copies.
#include <gtest/gtest.h>

#include <cstdint>

#include "scriptedprompts.h"
#include "store/records.h"

namespace {

constexpr const char* kExists = "呵呵，不好意思，该节点名已经存在！请重新起名！";

// Appends a node and returns it through the list, which now owns it; with withChildren it becomes
// a folder holding an empty plain tvrlist, which CopyMe later turns into a TCodeList.
TCodeOb* AddNode(tvrlist& list, const std::string& mc, TDocType style, bool withChildren = false) {
  auto ob = std::make_unique<TCodeOb>();
  ob->Mc = mc;
  ob->NodeStyle = style;
  if (withChildren) ob->ChildList = std::make_unique<tvrlist>();
  return static_cast<TCodeOb*>(list.ObAt(list.AddOb(std::move(ob))));
}

// top: "a" (folder: "b" (folder: "c" (folder: "deep"))), "x" (document)
std::unique_ptr<TCodeList> Library() {
  // Built so that "deep" sits three folders below the top and "x" is top-level index 1; no
  // attribute object is set.
  auto list = std::make_unique<TCodeList>();
  TCodeList& lib = *list;
  TCodeOb* a = AddNode(lib, "a", DtFolder, true);
  TCodeOb* b = AddNode(*a->ChildList, "b", DtFolder, true);
  TCodeOb* c = AddNode(*b->ChildList, "c", DtFolder, true);
  AddNode(*c->ChildList, "deep", DtDoc);
  AddNode(lib, "x", DtDoc);
  return list;
}

TEST(RecordsTest, GetObjectAndGetAttObAnswerNoneOutsideTheList) {
  TGcList gc;
  gc.AddOb(std::make_unique<TGcOb>());
  EXPECT_NE(gc.GetObject(0), nullptr);
  // Indexes below zero or at Count answer null rather than failing.
  EXPECT_EQ(gc.GetObject(-1), nullptr);
  EXPECT_EQ(gc.GetObject(1), nullptr);
  EXPECT_EQ(gc.GetAttOb(), nullptr);
  gc.AttOb = std::make_unique<TGcAttOb>();
  EXPECT_NE(gc.GetAttOb(), nullptr);

  auto owned = Library();
  TCodeList& lib = *owned;
  EXPECT_EQ(lib.GetObject(1)->Mc, "x");
  EXPECT_EQ(lib.GetObject(2), nullptr);
  EXPECT_EQ(lib.GetAttOb(), nullptr);
}

TEST(RecordsTest, IdCounterStartsAtOneOnAListWithoutAttributeObject) {
  TCodeList lib;
  // The member GetMaxId creates a missing attribute object with ID 1; IncMaxId does the same on a
  // fresh list, then adds one, giving 2.
  EXPECT_EQ(lib.GetMaxId(), 1);
  ASSERT_NE(lib.GetAttOb(), nullptr);
  EXPECT_EQ(lib.GetAttOb()->ID, 1);
  EXPECT_EQ(lib.IncMaxId(), 2);

  TCodeList fresh;
  EXPECT_EQ(fresh.IncMaxId(), 2);

  tvrlist plain;  // the free functions serve any root list
  plain.AttOb = std::make_unique<TAttOb>();
  // The free functions neither create nor reset the attribute object: a default TAttOb reads 0 and
  // increments to 1.
  EXPECT_EQ(GetMaxId(plain), 0);
  EXPECT_EQ(IncMaxId(plain), 1);

  auto last = std::make_unique<TAttOb>();
  last->ID = INT32_MAX;
  plain.AttOb = std::move(last);
  // The counter wraps: INT32_MAX plus one reads INT32_MIN.
  EXPECT_EQ(IncMaxId(plain), INT32_MIN);

  tvrlist wrong;
  wrong.AttOb = std::make_unique<TGcAttOb>();
  // An attribute object of another class is an error, not an ID.
  EXPECT_THROW(GetMaxId(wrong), StoreError);
}

TEST(RecordsTest, FindObFindsExactNamesAnywhereAndSaysSoOnce) {
  auto owned = Library();
  TCodeList& lib = *owned;
  ScriptedPrompts prompts;
  prompts.ExpectMessage(kExists);
  EXPECT_TRUE(FindOb(&lib, "deep"));
  EXPECT_EQ(prompts.asked().size(), 1u);
  EXPECT_EQ(prompts.last().text, kExists);

  // Matches are exact, with no trimming or case folding, and misses and a null list show no
  // message, so the count stays at one.
  EXPECT_FALSE(FindOb(&lib, " deep "));
  EXPECT_FALSE(FindOb(&lib, "DEEP"));
  EXPECT_FALSE(FindOb(nullptr, "deep"));
  EXPECT_EQ(prompts.asked().size(), 1u);
}

TEST(RecordsTest, FindNodeObTrimsBlanksOnBothSidesAndWalksPreOrder) {
  auto owned = Library();
  TCodeList& lib = *owned;
  TCodeOb* deep = FindNodeOb(&lib, " deep ");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->Mc, "deep");
  // Whatever the search makes of its leading blanks, this top-level "  c" comes after the whole
  // subtree of "a" in pre-order, so the nested "c" wins.
  AddNode(lib, "  c", DtDoc);
  TCodeOb* c = FindNodeOb(&lib, "c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Mc, "c");  // the nested one comes first in pre-order
  EXPECT_EQ(FindNodeOb(&lib, "none"), nullptr);
  EXPECT_EQ(FindNodeOb(nullptr, "c"), nullptr);
}

TEST(RecordsTest, CopyMeKeepsTheShapeOfChildLists) {
  auto owned = Library();
  TCodeList& lib = *owned;
  TCodeOb* a = lib.GetObject(0);
  a->ID = 0;
  a->NodeID = 5;
  a->Text = "t";
  a->IsExpand = true;
  AddNode(*a->ChildList, "empty folder", DtFolder, true);

  // The copy is deep: folder lists become TCodeList without attribute object, an empty folder
  // keeps an empty list, a document keeps none, and no node is shared with the source.
  TVrObPtr copied = TCodeList::CopyMe(*a);
  auto* copy = dynamic_cast<TCodeOb*>(copied.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->NodeID, 5);
  EXPECT_EQ(copy->Text, "t");
  EXPECT_TRUE(copy->IsExpand);
  ASSERT_NE(dynamic_cast<TCodeList*>(copy->ChildList.get()), nullptr);
  EXPECT_EQ(copy->ChildList->AttOb, nullptr);
  auto* emptyFolder = dynamic_cast<TCodeOb*>(copy->ChildList->ObAt(1));
  ASSERT_NE(emptyFolder->ChildList, nullptr);
  EXPECT_EQ(emptyFolder->ChildList->Count(), 0);
  TCodeOb* deep = FindNodeOb(copy->ChildList.get(), "deep");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->ChildList, nullptr);
  EXPECT_NE(deep, FindNodeOb(&lib, "deep"));

  TCodeList target;
  // PasteObject answers the index the copy was appended at: 0 for the first, 1 for the second.
  EXPECT_EQ(target.PasteObject(*lib.GetObject(1)), 0);
  EXPECT_EQ(target.PasteObject(*a), 1);
  EXPECT_EQ(target.GetObject(1)->Mc, "a");
}

TEST(RecordsTest, AssignAObToBObCopiesValuesButNotTheChildList) {
  TCodeOb a;
  a.Mc = "name";
  a.ID = 4;
  a.NodeID = 6;
  a.NodeStyle = DtXls;
  a.Text = "x";
  a.IsExpand = true;
  a.ChildList = std::make_unique<tvrlist>();
  TCodeOb b;
  // Six value fields are copied; ChildList stays null on the target, and a null source or target
  // leaves everything unchanged.
  TCodeOb::AssignAObToBOb(&a, &b);
  EXPECT_EQ(b.Mc, "name");
  EXPECT_EQ(b.ID, 4);
  EXPECT_EQ(b.NodeID, 6);
  EXPECT_EQ(b.NodeStyle, DtXls);
  EXPECT_EQ(b.Text, "x");
  EXPECT_TRUE(b.IsExpand);
  EXPECT_EQ(b.ChildList, nullptr);
  TCodeOb::AssignAObToBOb(nullptr, &b);
  TCodeOb::AssignAObToBOb(&a, nullptr);
  EXPECT_EQ(b.Mc, "name");
  EXPECT_EQ(b.GetChildList(), nullptr);
  EXPECT_EQ(a.GetChildList(), a.ChildList.get());
  // A DtXls node counts as a document, not only DtDoc.
  EXPECT_TRUE(b.IsDocument());
}

}  // namespace
