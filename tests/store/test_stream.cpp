// The object stream: tokens, field tables, values, list bodies, and the reader's
// tolerance and failure rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "store/objstream.h"
#include "store/records.h"
#include "streambuilder.h"

namespace {

// Fixture for round trips through ByteWriter and ByteReader. SetUp registers the record classes
// before every test, because the reader has to resolve class tokens to registered classes. The
// tests below show that an unregistered class either throws or ends the read.
class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterRecordClasses(); }

  // Writes one list body and returns its bytes. EXPECT_TRUE does not stop the test, so a failed
  // write is recorded and its partial bytes are still returned. A byte comparison made by the
  // caller then fails as well.
  static std::string Write(const tvrlist* list) {
    ByteWriter out;
    EXPECT_TRUE(WriteBody(list, out));
    return out.bytes();
  }
  // Reads a body from the whole string, with a budget that ReadBudget derives from the body's
  // length. Some failures come back as false with the elements read so far kept. Others, such as
  // limit breaches or a bad attribute class, are thrown as StoreError or StoreLimitError, as later
  // tests show.
  static bool Read(tvrlist& list, const std::string& bytes) {
    ByteReader in(bytes.data(), bytes.size());
    return ReadBody(list, in, ReadBudget(bytes.size(), bytes.size()));
  }
  // Returns element i as a TCodeOb, or null when it has another class (dynamic_cast). Tests that
  // dereference it without a check rely on the list holding TCodeOb elements.
  static TCodeOb* Node(const tvrlist& list, int i) { return dynamic_cast<TCodeOb*>(list.ObAt(i)); }
};

// The library of the worked example: TAttOb ID 3, one document "A" with ID 1.
std::unique_ptr<TCodeList> WorkedExample() {
  // The list owns its attribute object and its element as unique_ptrs moved into it. The element's
  // ChildList and IsExpand are left at their defaults, which the next test checks after reading
  // back.
  auto list = std::make_unique<TCodeList>();
  auto att = std::make_unique<TAttOb>();
  att->ID = 3;
  list->AttOb = std::move(att);
  auto a = std::make_unique<TCodeOb>();
  a->Mc = "A";
  a->ID = 1;
  a->NodeStyle = DtDoc;
  list->AddOb(std::move(a));
  return list;
}

// Checks both directions against the fixed bytes of WorkedExampleBody. Writing must reproduce them
// exactly. Reading must restore attribute ID 3 and the element's Mc, ID and NodeStyle, and must
// leave ChildList null and IsExpand false.
TEST_F(StreamTest, WorkedExampleIsWrittenByteForByteAndReadBack) {
  auto list = WorkedExample();
  EXPECT_EQ(Write(list.get()), WorkedExampleBody());

  TCodeList back;
  ASSERT_TRUE(Read(back, WorkedExampleBody()));
  ASSERT_NE(back.GetAttOb(), nullptr);
  EXPECT_EQ(back.GetAttOb()->ID, 3);
  ASSERT_EQ(back.Count(), 1);
  TCodeOb* a = back.GetObject(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Mc, "A");
  EXPECT_EQ(a->ID, 1);
  EXPECT_EQ(a->NodeStyle, DtDoc);
  EXPECT_EQ(a->ChildList, nullptr);
  EXPECT_FALSE(a->IsExpand);
}

// An empty list writes no attribute object. It is five tokens: an empty object section, then
// "nchild" where a non-empty list has "ychild" and a count. A null list writes the separate
// MissingList bytes. Reading the empty body back gives zero elements and no AttOb.
TEST_F(StreamTest, EmptyAndMissingListsHaveTheirExactTokens) {
  tvrlist empty;
  EXPECT_EQ(Write(&empty), StreamBuilder()
                               .Token("BeginObject")
                               .Token("EndObject")
                               .Token("BeginHead")
                               .Token("nchild")
                               .Token("EndHead")
                               .bytes());
  EXPECT_EQ(Write(nullptr), StreamBuilder().MissingList().bytes());

  tvrlist back;
  EXPECT_TRUE(Read(back, Write(&empty)));
  EXPECT_EQ(back.Count(), 0);
  EXPECT_EQ(back.AttOb, nullptr);
}

// doc has no ChildList and folder has an empty one. The expected bytes carry one field table per
// list, written after the element class token, followed by each element's values in table order.
// doc keeps the default NodeStyle, which the bytes show as DtFolder.
TEST_F(StreamTest, ChildListAbsentWritesNilAndEmptyWritesAnEmptyClassToken) {
  TCodeList list;
  auto doc = std::make_unique<TCodeOb>();
  doc->Mc = "doc";
  auto folder = std::make_unique<TCodeOb>();
  folder->Mc = "folder";
  folder->ChildList = std::make_unique<tvrlist>();
  list.AddOb(std::move(doc));
  list.AddOb(std::move(folder));

  // folder's ChildList value is a class token, then an empty token, then a complete empty body. In
  // NestedChain below, a filled list has its element class in that empty token's place.
  std::string expected = StreamBuilder()
                             .Token("BeginObject")
                             .Token("EndObject")
                             .Token("BeginHead")
                             .Token("ychild")
                             .Int32(2)
                             .Token("TCodeOb")
                             .CodeObFields()
                             .CodeOb("doc", 0, "DtFolder")
                             .Text("folder")
                             .Int32(0)
                             .Int32(0)
                             .Enum("DtFolder")
                             .Token("TCodeOb")
                             .Token("")
                             .Token("BeginObject")
                             .Token("EndObject")
                             .Token("BeginHead")
                             .Token("nchild")
                             .Token("EndHead")
                             .Text("")
                             .Enum("False")
                             .Token("EndHead")
                             .take();
  // Writing must give exactly these bytes, and reading them back must keep the two cases apart: an
  // absent list stays null and an empty list stays an empty list.
  EXPECT_EQ(Write(&list), expected);

  tvrlist back;
  ASSERT_TRUE(Read(back, expected));
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(Node(back, 0)->ChildList, nullptr);
  ASSERT_NE(Node(back, 1)->ChildList, nullptr);
  EXPECT_EQ(Node(back, 1)->ChildList->Count(), 0);
}

// Multi-byte UTF-8 texts, a negative NodeID, IsExpand true and one nested child must all survive a
// write followed by a read. Only values are compared here, not bytes.
TEST_F(StreamTest, TreeWithTextsAndAllValuesRoundTrips) {
  TCodeList list;
  auto folder = std::make_unique<TCodeOb>();
  folder->Mc = "文件夹 一";
  folder->NodeID = -7;
  folder->Text = "说明";
  folder->IsExpand = true;
  folder->ChildList = std::make_unique<tvrlist>();
  auto child = std::make_unique<TCodeOb>();
  child->Mc = "表格€";
  child->ID = 42;
  child->NodeStyle = DtXls;
  folder->ChildList->AddOb(std::move(child));
  list.AddOb(std::move(folder));

  tvrlist back;
  ASSERT_TRUE(Read(back, Write(&list)));
  TCodeOb* f = Node(back, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Mc, "文件夹 一");
  EXPECT_EQ(f->NodeID, -7);
  EXPECT_EQ(f->Text, "说明");
  EXPECT_TRUE(f->IsExpand);
  ASSERT_NE(f->ChildList, nullptr);
  TCodeOb* c = Node(*f->ChildList, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Mc, "表格€");
  EXPECT_EQ(c->ID, 42);
  EXPECT_EQ(c->NodeStyle, DtXls);
}

// The kind codes in these tests pair 1 with texts, 2 with integers, 3 with doubles, 4 with
// enumerations and 5 with nested lists. The catalogue record's table must therefore read Mc 1,
// CreDate 3, Id 2, and the date must come back exactly equal, with no tolerance.
TEST_F(StreamTest, CatalogueRecordsRoundTripWithTheirFloatingPointDate) {
  TGcList list;
  auto att = std::make_unique<TGcAttOb>();
  att->Count = 1;
  att->PassWord = "check";
  list.AttOb = std::move(att);
  auto gc = std::make_unique<TGcOb>();
  gc->Mc = "资料库";
  gc->CreDate = 45123.734027777778;
  list.AddOb(std::move(gc));

  std::string bytes = Write(&list);
  EXPECT_NE(bytes.find(StreamBuilder().Fields({{"Mc", 1}, {"CreDate", 3}, {"Id", 2}}).bytes()), std::string::npos);
  TGcList back;
  ASSERT_TRUE(Read(back, bytes));
  ASSERT_NE(back.GetAttOb(), nullptr);
  EXPECT_EQ(back.GetAttOb()->Count, 1);
  EXPECT_EQ(back.GetAttOb()->PassWord, "check");
  ASSERT_NE(back.GetObject(0), nullptr);
  EXPECT_EQ(back.GetObject(0)->Mc, "资料库");
  EXPECT_EQ(back.GetObject(0)->CreDate, 45123.734027777778);
}

// The reader follows the stream's table, not the class. Extra and More are consumed according to
// their kinds and dropped. CreDate is absent from TGcOb's table, so it keeps its blank value of
// 0.0.
TEST_F(StreamTest, UndeclaredFieldsAreSkippedAndOmittedFieldsStayBlank) {
  // The catalogue's attribute object with two extra fields the class does not declare,
  // and a TGcOb table that omits CreDate.
  std::string bytes = StreamBuilder()
                          .Token("BeginObject")
                          .Fields({{"Mc", 1}, {"Count", 2}, {"Extra", 1}, {"More", 2}, {"PassWord", 1}})
                          .Token("TGcAttOb")
                          .Text("")
                          .Int32(5)
                          .Text("dropped")
                          .Int32(99)
                          .Text("pw")
                          .Token("EndObject")
                          .Token("BeginHead")
                          .Token("ychild")
                          .Int32(1)
                          .Token("TGcOb")
                          .Fields({{"Mc", 1}, {"Id", 2}})
                          .Text("lib")
                          .Int32(8)
                          .Token("EndHead")
                          .take();
  TGcList list;
  ASSERT_TRUE(Read(list, bytes));
  ASSERT_NE(list.GetAttOb(), nullptr);
  EXPECT_EQ(list.GetAttOb()->Count, 5);
  EXPECT_EQ(list.GetAttOb()->PassWord, "pw");
  ASSERT_NE(list.GetObject(0), nullptr);
  EXPECT_EQ(list.GetObject(0)->Id, 8);
  EXPECT_EQ(list.GetObject(0)->CreDate, 0.0);
}

// Keywords, field names (mc, NODESTYLE) and the enumeration name (dtxls) all match in any letter
// case. The slot bytes after each token's length are filled with arbitrary values here, and the
// reader must ignore them.
TEST_F(StreamTest, KeywordsIgnoreLetterCaseAndTokenFillBytesAreIgnored) {
  std::string bytes = StreamBuilder()
                          .Token("beginobject", '\xAB')
                          .Token("endOBJECT", '\x01')
                          .Token("BEGINHEAD", '\xFF')
                          .Token("YChild", 'z')
                          .Int32(1)
                          .Token("tcodeob", '\x7F')
                          .Token("bfieldname")
                          .Token("mc", '#')
                          .Int32(1)
                          .Token("NODESTYLE")
                          .Int32(4)
                          .Token("efieldNAME", '\x90')
                          .Text("x")
                          .Enum("dtxls")
                          .Token("endhead", '\xEE')
                          .take();
  tvrlist list;
  ASSERT_TRUE(Read(list, bytes));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(Node(list, 0)->Mc, "x");
  EXPECT_EQ(Node(list, 0)->NodeStyle, DtXls);
}

// Unlike keywords, the missing-list marker in a ChildList value is matched by exact case. Only
// "nil" leaves ChildList null; "NIL" and "Nil" still yield a list object and a successful read.
TEST_F(StreamTest, OnlyExactNilMarksAMissingNestedList) {
  struct Case {
    const char* tokenB;
    bool hasList;
  };
  for (const Case& c : {Case{"nil", false}, Case{"NIL", true}, Case{"Nil", true}}) {
    std::string bytes = StreamBuilder()
                            .Token("BeginObject")
                            .Token("EndObject")
                            .Token("BeginHead")
                            .Token("ychild")
                            .Int32(1)
                            .Token("TCodeOb")
                            .Fields({{"ChildList", 5}})
                            .Token("TCodeOb")
                            .Token(c.tokenB)
                            .MissingList()
                            .Token("EndHead")
                            .take();
    tvrlist list;
    ASSERT_TRUE(Read(list, bytes)) << c.tokenB;
    ASSERT_EQ(list.Count(), 1) << c.tokenB;
    EXPECT_EQ(Node(list, 0)->ChildList != nullptr, c.hasList) << c.tokenB;
  }
}

// bytes declares three elements but holds two whole ones. third is a further element, used to cut
// the stream inside it.
TEST_F(StreamTest, StreamEndingInsideTheElementsKeepsTheCompleteOnes) {
  StreamBuilder b;
  b.Token("BeginObject").Token("EndObject").Token("BeginHead").Token("ychild").Int32(3).Token("TCodeOb").CodeObFields();
  b.CodeOb("one", 1, "DtDoc").CodeOb("two", 2, "DtDoc");
  std::string bytes = b.bytes();
  std::string third = StreamBuilder().CodeOb("three", 3, "DtDoc").bytes();

  // Cut at every point inside the third element: two elements, failure reported.
  for (size_t cut = 1; cut < third.size(); ++cut) {
    tvrlist list;
    // A partial third element makes Read return false without throwing, and the two complete
    // elements before it stay in the list. A cut of 0 is left to the next loop, where the stream
    // ends cleanly.
    EXPECT_FALSE(Read(list, bytes + third.substr(0, cut))) << cut;
    EXPECT_EQ(list.Count(), 2) << cut;
  }
  // The stream ends between elements or right after the last one: the body ends there.
  for (const std::string& end : {bytes, bytes + third}) {
    tvrlist list;
    EXPECT_TRUE(Read(list, end));
    // When the stream ends exactly at an element boundary, the read succeeds even though fewer
    // elements were read than declared. The header count is an upper bound, not a demand.
    EXPECT_EQ(list.Count(), end == bytes ? 2 : 3);
  }
}

// A bad class in the attribute object is treated differently from a bad element. ReadBody throws a
// StoreError whose message contains the class name, instead of returning false.
TEST_F(StreamTest, AnErrorInTheAttributeObjectReachesTheCallerNamingTheClass) {
  std::string bytes = StreamBuilder()
                          .Token("BeginObject")
                          .AttObFields()
                          .Token("TNoSuch")
                          .Text("")
                          .Int32(3)
                          .Text("")
                          .Token("EndObject")
                          .MissingList()
                          .take();
  tvrlist list;
  try {
    Read(list, bytes);
    FAIL() << "no error";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("TNoSuch"), std::string::npos);
  }
}

TEST_F(StreamTest, AnErrorAmongTheElementsKeepsWhatWasRead) {
  // Builds a body with attribute ID 9 and two declared elements. The element class and the second
  // element's NodeStyle name are the parameters.
  auto withElements = [](std::string_view className, std::string_view secondStyle) {
    return StreamBuilder()
        .Token("BeginObject")
        .AttObFields()
        .Token("TAttOb")
        .Text("")
        .Int32(9)
        .Text("")
        .Token("EndObject")
        .Token("BeginHead")
        .Token("ychild")
        .Int32(2)
        .Token(className)
        .CodeObFields()
        .CodeOb("one", 1, "DtDoc")
        .CodeOb("two", 2, secondStyle)
        .Token("EndHead")
        .take();
  };
  struct Case {
    const char* what;
    std::string bytes;
    int kept;
  };
  // An unregistered element class stops the read before any element is kept. The unknown
  // enumeration name DtPdf stops it inside the second element, so the first is kept. In both cases
  // Read returns false and the attribute object read earlier survives with ID 9.
  Case cases[] = {
      {"unregistered element class", withElements("TNoSuch", "DtDoc"), 0},
      {"unknown enumeration name", withElements("TCodeOb", "DtPdf"), 1},
  };
  for (const Case& c : cases) {
    TCodeList list;
    EXPECT_FALSE(Read(list, c.bytes)) << c.what;
    EXPECT_EQ(list.Count(), c.kept) << c.what;
    ASSERT_NE(list.GetAttOb(), nullptr) << c.what;
    EXPECT_EQ(list.GetAttOb()->ID, 9) << c.what;
  }
}

TEST_F(StreamTest, AFailedNestedReadEndsOnlyTheNestedList) {
  // The folder's child list declares two children; the second breaks off after an
  // unknown kind: the outer read goes on from there with the folder's own last fields.
  std::string bytes = StreamBuilder()
                          .Token("BeginObject")
                          .Token("EndObject")
                          .Token("BeginHead")
                          .Token("ychild")
                          .Int32(1)
                          .Token("TCodeOb")
                          .Fields({{"Mc", 1}, {"ChildList", 5}, {"Text", 1}})
                          .Text("folder")
                          .Token("TCodeOb")
                          .Token("TCodeOb")
                          .Token("BeginObject")
                          .Token("EndObject")
                          .Token("BeginHead")
                          .Token("ychild")
                          .Int32(2)
                          .Token("TCodeOb")
                          .Fields({{"Mc", 1}, {"Odd", 9}})
                          .Text("child")
                          .Text("after")
                          .Token("EndHead")
                          .take();
  tvrlist list;
  // The unknown kind 9 ends only the nested read, and the child whose Mc was already read is not
  // kept, leaving an empty ChildList. The outer read resumes at the bytes straight after the
  // child's name, so "after" becomes the folder's Text and Read still succeeds.
  EXPECT_TRUE(Read(list, bytes));
  ASSERT_EQ(list.Count(), 1);
  TCodeOb* folder = Node(list, 0);
  EXPECT_EQ(folder->Mc, "folder");
  ASSERT_NE(folder->ChildList, nullptr);
  EXPECT_EQ(folder->ChildList->Count(), 0);
  EXPECT_EQ(folder->Text, "after");
}

// ID is declared an integer but the table calls it a text, and NodeID arrives as a double. Each
// value is consumed by the kind the table names and then dropped, so both stay 0, and Mc after
// them still reads as "name".
TEST_F(StreamTest, FieldsOfAnotherKindThanDeclaredAreReadByTheirKindAndDropped) {
  std::string bytes = StreamBuilder()
                          .Token("BeginObject")
                          .Token("EndObject")
                          .Token("BeginHead")
                          .Token("ychild")
                          .Int32(1)
                          .Token("TCodeOb")
                          .Fields({{"ID", 1}, {"Mc", 1}, {"NodeID", 3}})
                          .Text("not a number")
                          .Text("name")
                          .Double(2.5)
                          .Token("EndHead")
                          .take();
  tvrlist list;
  ASSERT_TRUE(Read(list, bytes));
  EXPECT_EQ(Node(list, 0)->ID, 0);
  EXPECT_EQ(Node(list, 0)->NodeID, 0);
  EXPECT_EQ(Node(list, 0)->Mc, "name");
}

// The count says one, but a "more" token after the counted element lets reading go on. Two further
// elements are read until the data runs out, giving three.
TEST_F(StreamTest, MoreElementsAfterTheCountAreReadUntilTheDataEnds) {
  std::string bytes = StreamBuilder()
                          .Token("BeginObject")
                          .Token("EndObject")
                          .Token("BeginHead")
                          .Token("ychild")
                          .Int32(1)
                          .Token("TCodeOb")
                          .CodeObFields()
                          .CodeOb("one", 1, "DtDoc")
                          .Token("more")
                          .CodeOb("two", 2, "DtDoc")
                          .CodeOb("three", 3, "DtDoc")
                          .take();
  tvrlist list;
  EXPECT_TRUE(Read(list, bytes));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(Node(list, 2)->Mc, "three");
}

// Lengths and counts that claim more than the data holds.
TEST_F(StreamTest, ImpossibleLengthsAndCountsFailCleanly) {
  // Builds a body declaring two elements: the first is whole, and the second consists only of the
  // case's raw bytes. Every case must therefore end with exactly one element kept.
  auto element = [](const std::string& value) {
    return StreamBuilder()
        .Token("BeginObject")
        .Token("EndObject")
        .Token("BeginHead")
        .Token("ychild")
        .Int32(2)
        .Token("TCodeOb")
        .Fields({{"Mc", 1}, {"NodeStyle", 4}})
        .Text("ok")
        .Enum("DtDoc")
        .Raw(value)
        .take();
  };
  struct Case {
    const char* what;
    std::string value;
  };
  // The first two cases give Mc a length that is negative or beyond the three bytes that follow.
  // The rest read a valid Mc "b" and then give NodeStyle's enumeration a length that is negative,
  // beyond the data, zero, or 300 bytes actually present. Each must make Read return false without
  // throwing.
  const Case cases[] = {
      {"negative text length", StreamBuilder().Int32(-1).bytes()},
      {"text longer than the data", StreamBuilder().Int32(0x7FFFFFFF).Raw("abc").bytes()},
      {"negative enumeration count", StreamBuilder().Text("b").Int32(-5).bytes()},
      {"enumeration longer than the data", StreamBuilder().Text("b").Int32(1000).Raw("\x05").bytes()},
      {"empty enumeration", StreamBuilder().Text("b").Int32(0).bytes()},
      {"enumeration longer than any name", StreamBuilder().Text("b").Int32(300).Raw(std::string(300, 'x')).bytes()},
  };
  for (const Case& c : cases) {
    tvrlist list;
    EXPECT_FALSE(Read(list, element(c.value))) << c.what;
    EXPECT_EQ(list.Count(), 1) << c.what;
  }

  // A huge element count with one element behind it allocates nothing for the rest.
  tvrlist list;
  std::string bytes = StreamBuilder()
                          .Token("BeginObject")
                          .Token("EndObject")
                          .Token("BeginHead")
                          .Token("ychild")
                          .Int32(0x7FFFFFFF)
                          .Token("TCodeOb")
                          .CodeObFields()
                          .CodeOb("one", 1, "DtDoc")
                          .take();
  // The data ends cleanly after the first element, so this is a success with Count 1, despite a
  // declared count of 0x7FFFFFFF.
  EXPECT_TRUE(Read(list, bytes));
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(StreamTest, RecordsWithoutDataCannotExhaustMemory) {
  // An empty field table makes records of no bytes: a huge count must stop at the
  // store's limit instead of creating them all.
  std::string bytes = StreamBuilder()
                          .Token("BeginObject")
                          .Token("EndObject")
                          .Token("BeginHead")
                          .Token("ychild")
                          .Int32(0x7FFFFFFF)
                          .Token("TGcOb")
                          .Fields({})
                          .Token("EndHead")
                          .take();
  tvrlist list;
  // A limit breach surfaces as an exception for the whole read, not as a false return with the
  // records made so far kept.
  EXPECT_THROW(Read(list, bytes), StoreLimitError);
}

// One TCodeOb of the fields (name, kind code) and values given, in a list body.
std::string OneElement(const std::vector<std::pair<std::string, int32_t>>& fields, const std::string& values) {
  StreamBuilder b;
  // The field table is written by hand rather than with Fields(), so a test can name any fields
  // and kind codes. Values are appended raw, so the caller must supply them in table order.
  b.Token("BeginObject").Token("EndObject").Token("BeginHead").Token("ychild").Int32(1).Token("TCodeOb");
  b.Token("BFieldName");
  for (const auto& [name, kind] : fields) b.Token(name).Int32(kind);
  return b.Token("EFieldName").Raw(values).Token("EndHead").take();
}

TEST_F(StreamTest, ReadsAreBoundedBeforeTheyAllocate) {
  std::vector<std::pair<std::string, int32_t>> most;
  std::string mostValues;
  // most names exactly kMaxFields integer fields F0, F1 and so on, each with value 1. tooMany adds
  // one more field, and its case adds one more value.
  for (size_t i = 0; i < kMaxFields; ++i) {
    most.emplace_back("F" + std::to_string(i), 2);
    mostValues += StreamBuilder().Int32(1).bytes();
  }
  std::vector<std::pair<std::string, int32_t>> tooMany = most;
  tooMany.emplace_back("Last", 2);
  const std::string longText = StreamBuilder().Text(std::string(100000, 'a')).bytes();
  struct Case {
    const char* what;
    std::string body;
    size_t budget;
    const char* refusal;  // part of the limit's message; null when the body reads
  };
  // Worked costs, where a 100000-byte text must pass in a budget of 600000 but fail in one of
  // 400000. A text is thus charged about five times its length, 500000 here. A field the class
  // lacks costs nothing even with a budget of 1000. A record with one integer field exceeds a
  // budget of 100.
  const Case cases[] = {
      {"the most fields a table may name", OneElement(most, mostValues), 100000, nullptr},
      {"a field more", OneElement(tooMany, mostValues + StreamBuilder().Int32(1).bytes()), 100000, "field table"},
      {"a text the budget holds five times over", OneElement({{"Mc", 1}}, longText), 600000, nullptr},
      {"a text the budget cannot hold five times", OneElement({{"Mc", 1}}, longText), 400000, "text"},
      {"a text of a field the class lacks costs nothing", OneElement({{"Colour", 1}}, longText), 1000, nullptr},
      {"the record itself past the budget", OneElement({{"ID", 2}}, StreamBuilder().Int32(1).bytes()), 100,
       "more memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tvrlist list;
    ByteReader in(c.body.data(), c.body.size());
    if (!c.refusal) {
      // ReadBody is called directly so that the case's own budget applies, not the one ReadBudget
      // would derive.
      EXPECT_TRUE(ReadBody(list, in, c.budget));
      EXPECT_EQ(list.Count(), 1);
      continue;
    }
    try {
      ReadBody(list, in, c.budget);
      ADD_FAILURE() << "no error";
    } catch (const StoreLimitError& e) {
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
  }
}

// A chain of lists nested `levels` deep below the root, built as bytes.
std::string NestedChain(int levels) {
  // head opens one list per level, each holding one TCodeOb. That element's ChildList value names
  // TCodeOb when another level follows, or is an empty token at the last level. tail closes the
  // lists with one EndHead each. For levels 2 this gives root, child list, then an empty innermost
  // body.
  StreamBuilder head, tail;
  for (int i = 0; i < levels; ++i) {
    head.Token("BeginObject").Token("EndObject").Token("BeginHead").Token("ychild").Int32(1).Token("TCodeOb");
    head.Fields({{"ChildList", 5}}).Token("TCodeOb").Token(i + 1 < levels ? "TCodeOb" : "");
    tail.Token("EndHead");
  }
  head.Token("BeginObject").Token("EndObject").Token("BeginHead").Token("nchild").Token("EndHead");
  return head.bytes() + tail.bytes();
}

TEST_F(StreamTest, NestingIsLimitedOnReadAndWrite) {
  tvrlist deepest;
  ASSERT_TRUE(Read(deepest, NestedChain(kMaxListNesting)));
  int depth = 0;
  // Follows first elements downward while a list has any. For NestedChain(n) this counts n,
  // stopping at the empty innermost body.
  for (const tvrlist* l = &deepest; l->Count() > 0; l = Node(*l, 0)->ChildList.get()) ++depth;
  EXPECT_EQ(depth, kMaxListNesting);
  ByteWriter written;
  // The deepest tree the reader accepts must also be writable.
  EXPECT_TRUE(WriteBody(&deepest, written));

  tvrlist tooDeep;
  try {
    // One level more must throw StoreLimitError whose message contains "nested".
    Read(tooDeep, NestedChain(kMaxListNesting + 1));
    FAIL() << "no error";
  } catch (const StoreLimitError& e) {
    EXPECT_NE(std::string(e.what()).find("nested"), std::string::npos);
  }

  // One more level on the deepest tree: the writer refuses it.
  tvrlist* l = &deepest;
  while (l->Count() > 0) l = Node(*l, 0)->ChildList.get();
  // Adding an element with an empty ChildList to the innermost list adds one nesting level.
  // WriteBody reports this by returning false with the message in error, not by throwing.
  auto extra = std::make_unique<TCodeOb>();
  extra->ChildList = std::make_unique<tvrlist>();
  l->AddOb(std::move(extra));
  ByteWriter out;
  std::string error;
  EXPECT_FALSE(WriteBody(&deepest, out, &error));
  EXPECT_NE(error.find("nested"), std::string::npos);
}

TEST_F(StreamTest, WriterRefusesWhatTheStreamCannotHold) {
  struct Case {
    const char* what;
    std::function<void(TCodeList&)> spoil;
  };
  // These are three lists the writer must refuse: an element of an unregistered class from
  // AddBlankOb; a TGcOb after a TCodeOb, although a body has one element class token per list; and
  // a NodeStyle cast from 7, out of the enumeration's range.
  const Case cases[] = {
      {"unregistered element class", [](TCodeList& l) { l.AddBlankOb(); }},
      {"mixed element classes",
       [](TCodeList& l) {
         l.AddOb(std::make_unique<TCodeOb>());
         l.AddOb(std::make_unique<TGcOb>());
       }},
      {"enumeration out of range",
       [](TCodeList& l) {
         auto ob = std::make_unique<TCodeOb>();
         ob->NodeStyle = static_cast<TDocType>(7);
         l.AddOb(std::move(ob));
       }},
  };
  for (const Case& c : cases) {
    TCodeList list;
    c.spoil(list);
    ByteWriter out;
    EXPECT_FALSE(WriteBody(&list, out)) << c.what;
  }
}

TEST_F(StreamTest, TokensAreFifteenBytesAndRejectLongTexts) {
  ByteWriter out;
  out.Token("EndHead");
  // A token is one length byte, then its text, then zero fill up to fifteen bytes: 1 + 7 + 7 = 15
  // for "EndHead". A fifteen-character text cannot fit and throws.
  EXPECT_EQ(out.bytes(), std::string("\x07"
                                     "EndHead\0\0\0\0\0\0\0",
                                     15));
  EXPECT_THROW(out.Token("fifteen bytes!!"), StoreError);

  std::string bytes = StreamBuilder().Token("abc", 'x').bytes();
  bytes[0] = static_cast<char>(200);  // a length beyond the slot reads as the whole slot
  ByteReader in(bytes.data(), bytes.size());
  // The whole 14-byte slot is returned, "abc" plus 11 fill bytes. The reader is then at the end,
  // so a further Int32 throws.
  EXPECT_EQ(in.Token(), "abcxxxxxxxxxxx");
  EXPECT_TRUE(in.AtEnd());
  EXPECT_THROW(in.Int32(), StoreError);
}

// Hands out its bytes a few at a time, as a decompressor may.
class TrickleSource : public ByteSource {
 public:
  TrickleSource(std::string bytes, size_t step) : bytes_(std::move(bytes)), step_(step) {}
  // Hands out at most step_ bytes per call and 0 once all bytes are given, so ByteReader must keep
  // calling until it has what it asked for.
  size_t Read(char* dst, size_t n) override {
    n = std::min({n, step_, bytes_.size() - at_});
    std::memcpy(dst, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  size_t step_;
  size_t at_ = 0;
};

// Each body is read once from memory, then through TrickleSource at four step sizes. The windowed
// read must end exactly at the data's end and write back the same bytes as the in-memory read. The
// bodies cover nesting, a 300000-byte text and a skipped 600000-byte text.
TEST_F(StreamTest, AWindowedReaderReadsLikeTheWholeRange) {
  TCodeList big;
  auto node = std::make_unique<TCodeOb>();
  node->Mc = "大";
  node->Text = std::string(300000, 'x') + "尾";  // longer than the reader's window
  big.AddOb(std::move(node));
  // A field the class lacks, holding a text longer than the window, which is passed over.
  const std::string unknown =
      OneElement({{"Colour", 1}, {"Mc", 1}}, StreamBuilder().Text(std::string(600000, 'c')).Text("x").bytes());
  const std::string bodies[] = {WorkedExampleBody(), NestedChain(50), Write(&big), unknown};
  for (const std::string& body : bodies) {
    tvrlist whole;
    ASSERT_TRUE(Read(whole, body));
    for (size_t step : {1, 7, 4096, 1 << 20}) {
      SCOPED_TRACE(step);
      TrickleSource source(body, step);
      ByteReader in(source, body.size());
      tvrlist windowed;
      ASSERT_TRUE(ReadBody(windowed, in, ReadBudget(body.size(), body.size())));
      EXPECT_TRUE(in.AtEnd());
      EXPECT_EQ(Write(&windowed), Write(&whole));
    }
  }
}

TEST_F(StreamTest, AWindowedReaderStepsBackOverAWindowEdge) {
  std::string data(600000, '\0');
  // The formula gives nearby positions different byte values, so a read from a wrong offset would
  // not match the expected substring.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  for (size_t first = 262100; first < 262200; ++first) {
    TrickleSource source(data, 5000);
    ByteReader in(source, data.size());
    in.Raw(first);
    in.Raw(1);
    // Reads up to first + 1 and then steps back kTokenSize. For some of these hundred starting
    // offsets the step lands across a window edge. Pos and the next 20 bytes must match the data
    // at the target offset.
    in.Back(kTokenSize);
    ASSERT_EQ(in.Pos(), first + 1 - kTokenSize) << first;
    EXPECT_EQ(in.Raw(20), std::string_view(data).substr(first + 1 - kTokenSize, 20)) << first;
  }
  TrickleSource source(data, 5000);
  ByteReader in(source, data.size());
  in.Raw(data.size() - 3);
  // Asking for 4 bytes when 3 remain throws. Stepping back more than kTokenSize also throws.
  EXPECT_THROW(in.Raw(4), StoreError);
  EXPECT_THROW(in.Back(kTokenSize + 1), StoreError);
}

}  // namespace
