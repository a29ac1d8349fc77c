// The document file rule, ids, names and the walks over records.
#include "library/docfiles.h"
#include "library/library.h"
#include "libraryfixture.h"
#include "scriptedprompts.h"

namespace {

// DocFileName joins folder, name, "_", id and extension, and keeps spaces and CJK as they are. An
// empty extension leaves no trailing dot. It gives "" when the name holds path parts, when the
// name is too long (300 bytes here), or when the folder is empty.
TEST(DocFiles, NamesThatCannotStandInTheFolderGiveNoFile) {
  EXPECT_EQ(DocFileName("/lib/", "合同", 9, ".doc"), "/lib/合同_9.doc");
  EXPECT_EQ(DocFileName("/lib/", " a ", 12, ".xls"), "/lib/ a _12.xls");
  EXPECT_EQ(DocFileName("/lib/", "扫描", 3, ""), "/lib/扫描_3");
  EXPECT_EQ(DocFileName("/lib/", "../../etc/x", 1, ".doc"), "");
  EXPECT_EQ(DocFileName("/lib/", std::string(300, 'x'), 1, ".doc"), "");
  EXPECT_EQ(DocFileName("", "x", 1, ".doc"), "");
  EXPECT_EQ(DocExtension(DtDoc), ".doc");
  EXPECT_EQ(DocExtension(DtXls), ".xls");
  // A folder record has no file, so its kind has no extension.
  EXPECT_EQ(DocExtension(DtFolder), "");
}

// The record's Text names its file's extension; a Text of another form (written by
// another program) leaves the kind's own.
TEST(DocFiles, ExtensionOfARecord) {
  struct Case {
    TDocType kind;
    const char* text;
    const char* ext;
  };
  // Text "" falls back to the kind's extension, and a lone "." means the file has none. Text is
  // used only as a single dot followed by a plain suffix. No leading dot, a slash, a space, a
  // second dot or a 16-letter suffix each fall back to the kind's extension.
  const Case cases[] = {
      {DtDoc, "", ".doc"},
      {DtXls, "", ".xls"},
      {DtDoc, ".pdf", ".pdf"},
      {DtXls, ".xlsx", ".xlsx"},
      {DtDoc, ".", ""},
      {DtDoc, "备注", ".doc"},
      {DtXls, "pdf", ".xls"},
      {DtDoc, "./../x", ".doc"},
      {DtDoc, ".a b", ".doc"},
      {DtDoc, ".tar.gz", ".doc"},
      {DtDoc, ".abcdefghijklmnop", ".doc"},
  };
  for (const Case& c : cases) {
    TCodeOb record;
    record.NodeStyle = c.kind;
    record.Text = c.text;
    // Streaming the Text names the failing case in the test output.
    EXPECT_EQ(DocExtension(record), c.ext) << c.text;
  }
}

// Any file becomes a document: the name less its extension, the kind its extension
// gives, the extension kept in Text unless it is the kind's own.
TEST(DocFromFileName, NameKindAndText) {
  struct Case {
    const char* file;
    const char* name;
    TDocType kind;
    const char* text;
  };
  // The split is at the last dot, and the extension is lower-cased. Any case of .doc or .xls gives
  // empty Text. .xlsx, .ods, .et and .csv give DtXls, and every other suffix gives DtDoc. With no
  // usable suffix the whole name stays and Text is ".". That happens with none at all, with "2
  // final" holding a space, with a leading dot only, or with a 16-letter suffix.
  const Case cases[] = {
      {"合同.doc", "合同", DtDoc, ""},       {"REPORT.DOC", "REPORT", DtDoc, ""},
      {"表.Xls", "表", DtXls, ""},           {"a.b.xls", "a.b", DtXls, ""},
      {"报告.docx", "报告", DtDoc, ".docx"}, {"report.docm", "report", DtDoc, ".docm"},
      {"预算.XLSX", "预算", DtXls, ".xlsx"}, {"表.ods", "表", DtXls, ".ods"},
      {"表.et", "表", DtXls, ".et"},         {"list.csv", "list", DtXls, ".csv"},
      {"文.odt", "文", DtDoc, ".odt"},       {"x.txt", "x", DtDoc, ".txt"},
      {"扫描.PDF", "扫描", DtDoc, ".pdf"},   {"照片.jpeg", "照片", DtDoc, ".jpeg"},
      {"README", "README", DtDoc, "."},      {"Report v1.2 final", "Report v1.2 final", DtDoc, "."},
      {".hidden", ".hidden", DtDoc, "."},    {"a.abcdefghijklmnop", "a.abcdefghijklmnop", DtDoc, "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const DocFromFile doc = DocFromFileName(c.file);
    EXPECT_EQ(doc.name, c.name);
    EXPECT_EQ(doc.kind, c.kind);
    EXPECT_EQ(doc.text, c.text);
  }
}

// ParseDocFileName accepts only names that DocFileName writes back byte for byte, which is why
// "x_05", "x_+5" and "x_5.DOC" are refused. The id is read after the last underscore. It may be
// negative and must fit in int, so 2147483647 passes and 2147483648 fails. The name before the
// underscore may be empty or hold underscores and dots.
TEST(ParseDocFileName, OnlyTheNamesTheDocumentFileRuleGives) {
  struct Case {
    const char* file;
    std::optional<DocFileParts> parts;
  };
  const Case cases[] = {
      {"合同_5.doc", DocFileParts{"合同", 5, DtDoc, ""}},
      {"a_b_12.xls", DocFileParts{"a_b", 12, DtXls, ""}},
      {"_3.doc", DocFileParts{"", 3, DtDoc, ""}},
      {"负_-2.doc", DocFileParts{"负", -2, DtDoc, ""}},
      {"x_2147483647.xls", DocFileParts{"x", 2147483647, DtXls, ""}},
      {"x_05.doc", std::nullopt},
      {"x_+5.doc", std::nullopt},
      {"x_ 5.doc", std::nullopt},
      {"x_.doc", std::nullopt},
      {"x_2147483648.doc", std::nullopt},
      {"x_5.DOC", std::nullopt},
      {"x_5.Pdf", std::nullopt},
      {"x5.doc", std::nullopt},
      {"x5", std::nullopt},
      {"x_5.docx", DocFileParts{"x", 5, DtDoc, ".docx"}},
      {"表_5.xlsx", DocFileParts{"表", 5, DtXls, ".xlsx"}},
      {"扫描_8.pdf", DocFileParts{"扫描", 8, DtDoc, ".pdf"}},
      {"x_5", DocFileParts{"x", 5, DtDoc, "."}},
      {"v1.2_5", DocFileParts{"v1.2", 5, DtDoc, "."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::optional<DocFileParts> parts = ParseDocFileName(c.file);
    // ASSERT leaves the test before c.parts is dereferenced when only one side has a value.
    ASSERT_EQ(parts.has_value(), c.parts.has_value());
    if (!parts) continue;
    EXPECT_EQ(parts->name, c.parts->name);
    EXPECT_EQ(parts->id, c.parts->id);
    EXPECT_EQ(parts->kind, c.parts->kind);
    EXPECT_EQ(parts->text, c.parts->text);
    const std::string ext = DocExtension(parts->kind, parts->text);
    // This round trip through DocExtension(kind, text) proves that each accepted name is
    // reproduced exactly.
    EXPECT_EQ(DocFileName("/lib/", parts->name, parts->id, ext), std::string("/lib/") + c.file);
  }
}

// These cases put the limit at 251 bytes. Empty, ".", ".." and any name with a slash are refused.
TEST(LibraryNames, UsableAsFolderAndFile) {
  EXPECT_TRUE(UsableLibraryName("甲"));
  EXPECT_TRUE(UsableLibraryName(std::string(251, 'x')));
  for (const std::string& name :
       {std::string(), std::string("."), std::string(".."), std::string("a/b"), std::string(252, 'x')})
    EXPECT_FALSE(UsableLibraryName(name)) << name;
}

// With the counter at 0 the first id is 1. Later calls start at the counter and skip ids whose
// file exists with the same name and extension. Here 表_1.xls and 表_2.xls are skipped, giving 3.
// AllocDocId leaves the counter on the id it returns.
TEST_F(LibraryTest, NewIdsSkipFilesThatAreThereAndStartAtOne) {
  EXPECT_EQ(AllocDocId(Top(), lib.Folder(), "表", ".xls"), 1);
  EXPECT_EQ(lib.Counter(), 1) << "a counter at 0 steps once";
  WriteFile(DocPath("表", 1, DtXls), "");
  WriteFile(DocPath("表", 2, DtXls), "");
  WriteFile(DocPath("表", 3, DtDoc), "");
  EXPECT_EQ(AllocDocId(Top(), lib.Folder(), "表", ".xls"), 3);
  EXPECT_EQ(AllocDocId(Top(), lib.Folder(), "表", ".pdf"), 3) << "only a file of the same extension is in the way";
  EXPECT_EQ(lib.Counter(), 3) << "the caller advances past the id it keeps";
}

// Skipping one record, the duplicate 说明:7 inside 财务 still names 说明_7.doc. Skipping 财务, only the
// top-level 说明 names id 7, and ids 5 and 6 occur only inside the skipped subtree. The result is a
// set of paths.
TEST_F(LibraryTest, FilesNamedElsewhereLooksOutsideTheSkippedSubtreeOnly) {
  MakeSample();
  AddDoc(*Rec("财务").ChildList, "说明", DtDoc, 7, false);
  EXPECT_EQ(FilesNamedElsewhere(lib, &Rec("说明"), {7}), (std::set<std::string>{DocPath("说明", 7, DtDoc)}));
  EXPECT_EQ(FilesNamedElsewhere(lib, &Rec("财务"), {5, 6, 7}), (std::set<std::string>{DocPath("说明", 7, DtDoc)}));
  EXPECT_TRUE(FilesNamedElsewhere(lib, &Rec("财务"), {5, 6}).empty());
}

// Records come in tree order with folders left out. A null list gives an empty result.
TEST_F(LibraryTest, DocumentsBelowAreListedTopDownWithoutFolders) {
  MakeSample();
  std::vector<std::string> names;
  for (const TCodeOb* record : DocumentsBelow(&Top())) names.push_back(record->Mc);
  EXPECT_EQ(names, (std::vector<std::string>{"合同", "季度", "说明"}));
  EXPECT_TRUE(DocumentsBelow(nullptr).empty());
}

// The cases put the limit at 244 bytes of name plus extension: 240+4 and 243+0 pass, while 241+4
// and 240+5 fail. Each refusal shows a message the prompts expect in order.
TEST(DocNames, SlashAndLengthRefusedWithMessages) {
  ScriptedPrompts prompts;
  EXPECT_TRUE(NameAccepted(std::string(250, 'x')));
  EXPECT_TRUE(DocNameAccepted(std::string(240, 'x'), ".doc"));
  EXPECT_TRUE(DocNameAccepted(std::string(243, 'x'), ""));
  prompts.ExpectMessage("名称太长");
  EXPECT_FALSE(DocNameAccepted(std::string(241, 'x'), ".doc"));
  prompts.ExpectMessage("名称太长");
  EXPECT_FALSE(DocNameAccepted(std::string(240, 'x'), ".docx"));
  prompts.ExpectMessage("“/”");
  EXPECT_FALSE(NameAccepted("a/b"));
  prompts.ExpectMessage("“/”");
  EXPECT_FALSE(DocNameAccepted("a/b", ".pdf"));
}

}  // namespace
