// Records, lists, property descriptors and the class registry.
#include <gtest/gtest.h>

#include "platform/prompts.h"
#include "scriptedprompts.h"
#include "store/records.h"

namespace {

// Every test registers the record classes first, since Create, Find and the list's by-name calls
// go through the registry.
class VrobTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterRecordClasses(); }
};

// A folder "root" holding folder "sub" (holding document "leaf") and document "doc".
std::unique_ptr<TCodeOb> SmallTree() {
  // The tree mixes cases the copy tests tell apart: sub has a child list, doc and leaf have none,
  // and root carries a NodeID.
  auto leaf = std::make_unique<TCodeOb>();
  leaf->Mc = "leaf";
  leaf->ID = 3;
  leaf->NodeStyle = DtXls;
  auto sub = std::make_unique<TCodeOb>();
  sub->Mc = "sub";
  sub->ChildList = std::make_unique<tvrlist>();
  sub->ChildList->AddOb(std::move(leaf));
  auto doc = std::make_unique<TCodeOb>();
  doc->Mc = "doc";
  doc->ID = 2;
  doc->NodeStyle = DtDoc;
  doc->Text = "t";
  doc->IsExpand = true;
  auto root = std::make_unique<TCodeOb>();
  root->Mc = "root";
  root->NodeID = 11;
  root->ChildList = std::make_unique<tvrlist>();
  root->ChildList->AddOb(std::move(sub));
  root->ChildList->AddOb(std::move(doc));
  return root;
}

// Gives nullptr when i is out of range (ObAt answers nullptr there) or when the element is not a
// TCodeOb.
TCodeOb* Child(const TCodeOb& node, int i) { return dynamic_cast<TCodeOb*>(node.ChildList->ObAt(i)); }

TEST_F(VrobTest, RegistryIgnoresLetterCaseAndKeepsTheOrder) {
  // The four classes are listed in registration order. Create matches the name in any letter case
  // but reports the registered spelling.
  EXPECT_EQ(ClassRegistry::Names(), (std::vector<std::string>{"TGcOb", "TCodeOb", "TGcAttOb", "TAttOb"}));
  for (const char* name : {"TCodeOb", "tcodeob", "TCODEOB", "tCoDeOb"}) {
    TVrObPtr ob = ClassRegistry::Create(name);
    ASSERT_NE(ob, nullptr) << name;
    EXPECT_STREQ(ob->ClassName(), "TCodeOb") << name;
  }
  // A name matching none of the four, or one with extra characters, is not found.
  EXPECT_EQ(ClassRegistry::Find("TVrOb"), nullptr);
  EXPECT_EQ(ClassRegistry::Find("TCodeOb2"), nullptr);
  try {
    // Creating an unregistered class throws StoreError, and the message names the class.
    ClassRegistry::Create("TMissing");
    FAIL() << "no error";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("TMissing"), std::string::npos);
  }
}

TEST_F(VrobTest, PropertyTablesListInheritedPropertiesFirst) {
  auto names = [](const TVrOb& ob) {
    std::vector<std::string> n;
    for (const PropInfo& p : ob.Props()) n.push_back(p.name);
    return n;
  };
  using V = std::vector<std::string>;
  // Each table starts with Mc, so the inherited properties come before the class's own.
  EXPECT_EQ(names(TCodeOb()), (V{"Mc", "ID", "NodeID", "NodeStyle", "ChildList", "Text", "IsExpand"}));
  EXPECT_EQ(names(TGcOb()), (V{"Mc", "CreDate", "Id"}));
  EXPECT_EQ(names(TGcAttOb()), (V{"Mc", "Count", "PassWord"}));
  EXPECT_EQ(names(TAttOb()), (V{"Mc", "ID", "PassWord"}));

  TCodeOb ob;
  // Property lookup ignores letter case like the registry does.
  const PropInfo* p = ob.FindProp("nodestyle");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->kind, PropKind::Enum);
  // Enum value 2 is DtXls, and enumNames is indexed by the same number getEnum returns.
  p->setEnum(ob, 2);
  EXPECT_EQ(ob.NodeStyle, DtXls);
  EXPECT_EQ((*p->enumNames)[p->getEnum(ob)], "DtXls");
  EXPECT_EQ(ob.FindProp("nosuch"), nullptr);
}

// Every registered class is created blank and each property is checked by its kind. Event
// properties hold no value to check.
TEST_F(VrobTest, BlankRecordsHaveEmptyValues) {
  for (const std::string& name : ClassRegistry::Names()) {
    TVrObPtr ob = ClassRegistry::Create(name);
    for (const PropInfo& p : ob->Props()) {
      switch (p.kind) {
        case PropKind::Text:
          EXPECT_TRUE(p.text(*ob)->empty()) << name << "." << p.name;
          break;
        case PropKind::Integer:
        case PropKind::Set:
          EXPECT_EQ(*p.integer(*ob), 0) << name << "." << p.name;
          break;
        case PropKind::Float:
          EXPECT_EQ(*p.real(*ob), 0.0) << name << "." << p.name;
          break;
        case PropKind::Enum:
          EXPECT_EQ(p.getEnum(*ob), 0) << name << "." << p.name;
          break;
        case PropKind::ObjList:
          EXPECT_EQ(*p.list(*ob), nullptr) << name << "." << p.name;
          break;
        case PropKind::Event:
          break;
      }
    }
    // New() must give an object of the same class, not the base class.
    EXPECT_STREQ(ob->New()->ClassName(), ob->ClassName());
  }
}

// CopySelf makes a deep copy, and every copied node gets a child list, even a document that had
// none.
TEST_F(VrobTest, CopySelfIsIndependentAndGivesEveryNodeAList) {
  auto source = SmallTree();
  TVrObPtr copied = source->CopySelf();
  auto* copy = dynamic_cast<TCodeOb*>(copied.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Mc, "root");
  EXPECT_EQ(copy->NodeID, 11);
  ASSERT_EQ(copy->ChildList->Count(), 2);
  TCodeOb* doc = Child(*copy, 1);
  EXPECT_EQ(doc->ID, 2);
  EXPECT_EQ(doc->NodeStyle, DtDoc);
  EXPECT_EQ(doc->Text, "t");
  EXPECT_TRUE(doc->IsExpand);
  ASSERT_NE(doc->ChildList, nullptr);  // a document gets an empty list
  EXPECT_EQ(doc->ChildList->Count(), 0);
  EXPECT_EQ(Child(*Child(*copy, 0), 0)->Mc, "leaf");

  // The copy is changed, trimmed and then destroyed, while the source keeps its names, its two
  // children and its doc.
  Child(*Child(*copy, 0), 0)->Mc = "changed";
  copy->ChildList->DeleteOb(1);
  EXPECT_EQ(Child(*Child(*source, 0), 0)->Mc, "leaf");
  EXPECT_EQ(source->ChildList->Count(), 2);
  copied.reset();
  EXPECT_EQ(Child(*source, 1)->Mc, "doc");
}

// DupOb does the opposite of CopySelf for lists: a node whose list is empty or missing gets
// nullptr, while sub's one-element list is copied.
TEST_F(VrobTest, DupObCopiesOnlyNonEmptyLists) {
  auto source = SmallTree();
  Child(*source, 1)->ChildList = std::make_unique<tvrlist>();  // an empty list on the document
  tvrlist owner;
  TVrObPtr dup = owner.DupOb(source.get());
  auto* copy = dynamic_cast<TCodeOb*>(dup.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->ChildList->Count(), 2);
  EXPECT_EQ(Child(*copy, 1)->ChildList, nullptr);
  EXPECT_EQ(Child(*Child(*copy, 0), 0)->ChildList, nullptr);
  EXPECT_EQ(Child(*Child(*copy, 0), 0)->ID, 3);
  // Duplicating nullptr gives nullptr and no error.
  EXPECT_EQ(owner.DupOb(nullptr), nullptr);
}

// An index out of range or an unregistered class gives nullptr. A registered class that differs
// from the element's throws StoreError.
TEST_F(VrobTest, CopyObAtAnswersNoneOrErrorAsTheCaseIs) {
  tvrlist list;
  list.AddOb(SmallTree());
  EXPECT_NE(list.CopyObAt(0, "TCodeOb"), nullptr);
  EXPECT_NE(list.CopyObAt(0, "tcodeob"), nullptr);
  EXPECT_EQ(list.CopyObAt(1, "TCodeOb"), nullptr);
  EXPECT_EQ(list.CopyObAt(-1, "TCodeOb"), nullptr);
  EXPECT_EQ(list.CopyObAt(0, "TMissing"), nullptr);
  EXPECT_THROW(list.CopyObAt(0, "TGcOb"), StoreError);
}

TEST_F(VrobTest, ListOperationsKeepOrderAndOwnership) {
  tvrlist list;
  auto named = [](const char* mc) {
    auto ob = std::make_unique<TCodeOb>();
    ob->Mc = mc;
    return ob;
  };
  auto order = [&] {
    std::string s;
    for (const TVrObPtr& ob : list.Items()) s += ob->Mc;
    return s;
  };
  // AddOb answers the new element's index.
  EXPECT_EQ(list.AddOb(named("a")), 0);
  EXPECT_EQ(list.AddOb(named("c")), 1);
  list.InsertOb(1, named("b"));
  // Inserting at the count, here 3, appends.
  list.InsertOb(3, named("d"));
  list.InsertOb(0, named("z"));
  EXPECT_EQ(order(), "zabcd");
  list.DeleteOb(0);
  // Deleting past the end is ignored.
  list.DeleteOb(9);
  EXPECT_EQ(order(), "abcd");
  // Move takes the element out and reinserts it at the target index: "abcd" becomes "bcda", then
  // Move(3, 1) gives "bacd".
  list.Move(0, 3);
  EXPECT_EQ(order(), "bcda");
  list.Move(3, 1);
  EXPECT_EQ(order(), "bacd");
  list.Exchange(0, 3);
  EXPECT_EQ(order(), "dacb");
  // TakeOb hands ownership back, so taken outlives its removal from the list.
  TVrObPtr taken = list.TakeOb(1);
  EXPECT_EQ(taken->Mc, "a");
  EXPECT_EQ(order(), "dcb");
  EXPECT_EQ(list.IndexOf(list.ObAt(2)), 2);
  EXPECT_EQ(list.IndexOf(taken.get()), -1);
  EXPECT_EQ(list.ObAt(3), nullptr);
  EXPECT_EQ(list.ObAt(-1), nullptr);
  EXPECT_EQ(list.FirstClassName(), "TCodeOb");
  // An empty list has no first class and answers "".
  EXPECT_EQ(tvrlist().FirstClassName(), "");
  // AddBlankOb appends a blank record at the end, here index 3, and returns it.
  TVrOb* blank = list.AddBlankOb();
  EXPECT_EQ(list.ObAt(3), blank);
  EXPECT_TRUE(blank->Mc.empty());
}

// On a list with no elements, FreeAllOb leaves AttOb alone. With elements, it clears both the
// elements and AttOb.
TEST_F(VrobTest, FreeAllObEmptiesOnlyAListWithElements) {
  tvrlist empty;
  empty.AttOb = std::make_unique<TAttOb>();
  empty.FreeAllOb();
  EXPECT_NE(empty.AttOb, nullptr);

  tvrlist full;
  full.AttOb = std::make_unique<TAttOb>();
  full.AddOb(SmallTree());
  full.AddOb(SmallTree());
  full.FreeAllOb();
  EXPECT_EQ(full.Count(), 0);
  EXPECT_EQ(full.AttOb, nullptr);
}

TEST_F(VrobTest, NewVrobCreatesByNameOrTellsTheClassIsNotRegistered) {
  tvrlist list;
  // NewVrob creates the record by name in any letter case and appends it to the list.
  TVrOb* added = list.NewVrob("tgcob");
  ASSERT_NE(added, nullptr);
  EXPECT_STREQ(added->ClassName(), "TGcOb");
  EXPECT_EQ(list.Count(), 1);

  // CreateVrob creates a record but does not add it.
  TVrObPtr loose = list.CreateVrob("TAttOb");
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.IndexOf(loose.get()), -1);

  // For an unregistered name, both calls answer nullptr and show a message naming the class
  // through the prompts. The list stays unchanged.
  ScriptedPrompts prompts;
  prompts.ExpectMessage("TNoSuch 类没有注册");
  EXPECT_EQ(list.NewVrob("TNoSuch"), nullptr);
  EXPECT_EQ(prompts.last().text, "TNoSuch 类没有注册");
  prompts.ExpectMessage("TOther 类没有注册");
  EXPECT_EQ(list.CreateVrob("TOther"), nullptr);
  EXPECT_EQ(list.Count(), 1);
}

}  // namespace
