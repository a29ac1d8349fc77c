// The document file rule, ids, names and the walks over records.
#include "library/docfiles.h"
#include "library/library.h"
#include "libraryfixture.h"
#include "scriptedprompts.h"

namespace {

TEST(DocFiles, NamesThatCannotStandInTheFolderGiveNoFile) {
  EXPECT_EQ(DocFileName("/lib/", "合同", 9, DtDoc), "/lib/合同_9.doc");
  EXPECT_EQ(DocFileName("/lib/", " a ", 12, DtXls), "/lib/ a _12.xls");
  EXPECT_EQ(DocFileName("/lib/", "../../etc/x", 1, DtDoc), "");
  EXPECT_EQ(DocFileName("/lib/", std::string(300, 'x'), 1, DtDoc), "");
  EXPECT_EQ(DocFileName("/lib/", "folder", 0, DtFolder), "");
  EXPECT_EQ(DocExtension(DtDoc), ".doc");
  EXPECT_EQ(DocExtension(DtXls), ".xls");
  EXPECT_EQ(DocExtension(DtFolder), "");
}

TEST(DocFromFileName, NameAndKind) {
  struct Case {
    const char* file;
    const char* name;
    TDocType kind;
  };
  const Case cases[] = {
      {"合同.doc", "合同", DtDoc}, {"REPORT.DOC", "REPORT", DtDoc}, {"表.Xls", "表", DtXls},
      {"a.b.xls", "a.b", DtXls},   {"x.txt", "x", DtFolder},
  };
  for (const Case& c : cases) {
    const DocFromFile doc = DocFromFileName(c.file);
    EXPECT_EQ(doc.name, c.name) << c.file;
    EXPECT_EQ(doc.kind, c.kind) << c.file;
  }
}

TEST(ParseDocFileName, OnlyTheNamesTheDocumentFileRuleGives) {
  struct Case {
    const char* file;
    std::optional<DocFileParts> parts;
  };
  const Case cases[] = {
      {"合同_5.doc", DocFileParts{"合同", 5, DtDoc}},
      {"a_b_12.xls", DocFileParts{"a_b", 12, DtXls}},
      {"_3.doc", DocFileParts{"", 3, DtDoc}},
      {"负_-2.doc", DocFileParts{"负", -2, DtDoc}},
      {"x_2147483647.xls", DocFileParts{"x", 2147483647, DtXls}},
      {"x_05.doc", std::nullopt},
      {"x_+5.doc", std::nullopt},
      {"x_ 5.doc", std::nullopt},
      {"x_.doc", std::nullopt},
      {"x_2147483648.doc", std::nullopt},
      {"x_5.DOC", std::nullopt},
      {"x_5.docx", std::nullopt},
      {"x5.doc", std::nullopt},
      {"x_5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::optional<DocFileParts> parts = ParseDocFileName(c.file);
    ASSERT_EQ(parts.has_value(), c.parts.has_value());
    if (!parts) continue;
    EXPECT_EQ(parts->name, c.parts->name);
    EXPECT_EQ(parts->id, c.parts->id);
    EXPECT_EQ(parts->kind, c.parts->kind);
    EXPECT_EQ(DocFileName("/lib/", parts->name, parts->id, parts->kind), std::string("/lib/") + c.file);
  }
}

TEST(LibraryNames, UsableAsFolderAndFile) {
  EXPECT_TRUE(UsableLibraryName("甲"));
  EXPECT_TRUE(UsableLibraryName(std::string(251, 'x')));
  for (const std::string& name :
       {std::string(), std::string("."), std::string(".."), std::string("a/b"), std::string(252, 'x')})
    EXPECT_FALSE(UsableLibraryName(name)) << name;
}

TEST_F(LibraryTest, NewIdsSkipFilesThatAreThereAndStartAtOne) {
  EXPECT_EQ(AllocDocId(Top(), lib.Folder(), "表", DtXls), 1);
  EXPECT_EQ(lib.Counter(), 1) << "a counter at 0 steps once";
  WriteFile(DocPath("表", 1, DtXls), "");
  WriteFile(DocPath("表", 2, DtXls), "");
  WriteFile(DocPath("表", 3, DtDoc), "");
  EXPECT_EQ(AllocDocId(Top(), lib.Folder(), "表", DtXls), 3);
  EXPECT_EQ(lib.Counter(), 3) << "the caller advances past the id it keeps";
}

TEST_F(LibraryTest, FilesNamedElsewhereLooksOutsideTheSkippedSubtreeOnly) {
  MakeSample();
  AddDoc(*Rec("财务").ChildList, "说明", DtDoc, 7, false);
  EXPECT_EQ(FilesNamedElsewhere(lib, &Rec("说明"), {7}), (std::set<std::string>{DocPath("说明", 7, DtDoc)}));
  EXPECT_EQ(FilesNamedElsewhere(lib, &Rec("财务"), {5, 6, 7}), (std::set<std::string>{DocPath("说明", 7, DtDoc)}));
  EXPECT_TRUE(FilesNamedElsewhere(lib, &Rec("财务"), {5, 6}).empty());
}

TEST_F(LibraryTest, DocumentsBelowAreListedTopDownWithoutFolders) {
  MakeSample();
  std::vector<std::string> names;
  for (const TCodeOb* record : DocumentsBelow(&Top())) names.push_back(record->Mc);
  EXPECT_EQ(names, (std::vector<std::string>{"合同", "季度", "说明"}));
  EXPECT_TRUE(DocumentsBelow(nullptr).empty());
}

TEST(DocNames, SlashAndLengthRefusedWithMessages) {
  ScriptedPrompts prompts;
  EXPECT_TRUE(NameAccepted(std::string(240, 'x'), false));
  EXPECT_TRUE(NameAccepted(std::string(240, 'x'), true));
  prompts.ExpectMessage("名称太长");
  EXPECT_FALSE(NameAccepted(std::string(241, 'x'), true));
  prompts.ExpectMessage("“/”");
  EXPECT_FALSE(NameAccepted("a/b", false));
}

}  // namespace
