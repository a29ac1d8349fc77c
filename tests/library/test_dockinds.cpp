// Documents of every kind: each keeps its real extension through every operation
// on its file, and the library file still holds only the two classic kinds.
#include <filesystem>

#include "library/check.h"
#include "library/docfiles.h"
#include "library/exportdocs.h"
#include "library/nodeops.h"
#include "library/recyclebin.h"
#include "library/transfer.h"
#include "libraryfixture.h"
#include "platform/fsops.h"
#include "scriptedprompts.h"

namespace {

namespace fs = std::filesystem;

struct Kind {
  const char* source;  // the file imported
  const char* name;    // the document's name
  TDocType kind;
  const char* text;  // the record's Text
  const char* ext;   // its file's extension
};

const Kind kKinds[] = {
    {"报告.docx", "报告", DtDoc, ".docx", ".docx"}, {"预算.xlsx", "预算", DtXls, ".xlsx", ".xlsx"},
    {"扫描.pdf", "扫描", DtDoc, ".pdf", ".pdf"},    {"说明书.odt", "说明书", DtDoc, ".odt", ".odt"},
    {"照片.png", "照片", DtDoc, ".png", ".png"},    {"README", "README", DtDoc, ".", ""},
    {"合影.JPG", "合影", DtDoc, ".jpg", ".jpg"},    {"旧稿.DOC", "旧稿", DtDoc, "", ".doc"},
};

TCodeOb* FindRecord(tvrlist& list, const std::string& name) {
  TCodeOb* found = nullptr;
  WalkRecords<TCodeOb>(&list, [&](TCodeOb& record) {
    if (!found && record.Mc == name) found = &record;
    return !found;
  });
  return found;
}

TEST(DocKinds, EveryOperationFollowsTheRealExtension) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.source);
    LibrarySample t;
    t.MakeSample();
    ScriptedPrompts prompts;
    const std::string content = std::string("content of ") + k.source;

    // Import: the name less its extension, the file NAME_ID + the extension in lower case.
    TCodeOb* doc = ImportDocument(t.lib, &t.Rec("人事"), t.Outside(k.source, content));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Mc, k.name);
    EXPECT_EQ(doc->NodeStyle, k.kind);
    EXPECT_EQ(doc->Text, k.text);
    const std::string stored = std::string(k.name) + "_8" + k.ext;
    EXPECT_EQ(t.lib.DocFile(*doc), t.lib.Folder() + stored);
    EXPECT_EQ(ReadFile(t.lib.Folder() + stored), content);

    // The library file: read back with the same kind and Text.
    ASSERT_TRUE(t.lib.Save(false));
    {
      std::unique_ptr<Library> read = Library::Load("甲", t.folders.DataDir(), false);
      ASSERT_NE(read, nullptr);
      const TCodeOb* back = FindRecord(read->Records(), k.name);
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(back->NodeStyle, k.kind);
      EXPECT_EQ(back->Text, k.text);
      EXPECT_EQ(read->DocFile(*back), read->Folder() + stored);
    }

    // Rename: the file follows with its extension.
    ASSERT_TRUE(RenameNode(t.lib, *doc, "新"));
    const std::string renamed = std::string("新_8") + k.ext;
    EXPECT_EQ(ReadFile(t.lib.Folder() + renamed), content);
    EXPECT_FALSE(fs::exists(t.lib.Folder() + stored));

    // Copy and paste: a new id, a copy of the file under the same extension.
    Clipboard clip;
    CopyToClipboard(clip, t.lib, *doc);
    TCodeOb* pasted = Paste(t.lib, clip, t.Top(), -1);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->Text, k.text);
    const std::string copy = std::string("新_9") + k.ext;
    EXPECT_EQ(t.lib.DocFile(*pasted), t.lib.Folder() + copy);
    EXPECT_EQ(ReadFile(t.lib.Folder() + copy), content);

    // Export: the record's name with its file's extension.
    const std::string exportDir = t.tmp.Root() + "export/";
    ASSERT_TRUE(CreateFolder(exportDir));
    ExportDocuments(t.lib, {pasted}, exportDir);
    EXPECT_EQ(ReadFile(exportDir + "新" + k.ext), content);

    // The check finds nothing amiss.
    EXPECT_TRUE(CheckLibrary(t.lib).Sound());

    // Delete into the bin and undo; delete again and restore from the bin.
    const int last = t.Top().Count() - 1;
    DeleteNode(t.lib, t.Top(), last);
    EXPECT_FALSE(fs::exists(t.lib.Folder() + copy));
    t.lib.Steps().Undo(t.lib);
    EXPECT_EQ(ReadFile(t.lib.Folder() + copy), content);
    DeleteNode(t.lib, t.Top(), last);
    const std::vector<BinItem> bin = ListBin(t.lib);
    ASSERT_EQ(bin.size(), 1u);
    EXPECT_EQ(bin.front().text, k.text) << "the bin's list shows what the file is";
    TCodeOb* restored = RestoreFromBin(t.lib, bin.front().id);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Text, k.text);
    EXPECT_EQ(ReadFile(t.lib.Folder() + copy), content);
    EXPECT_TRUE(CheckLibrary(t.lib).Sound());
  }
}

// .doc and .xls documents made by import or from the templates give the same
// library file as records that know nothing of other extensions.
TEST(DocKinds, LibrariesOfDocAndXlsOnlyAreWrittenAsBefore) {
  LibrarySample t;
  ScriptedPrompts prompts;
  ASSERT_NE(ImportDocument(t.lib, nullptr, t.Outside("合同.doc")), nullptr);
  ASSERT_NE(ImportDocument(t.lib, nullptr, t.Outside("季度.XLS")), nullptr);
  ASSERT_NE(AddBlankDocument(t.lib, nullptr, DtXls, "空", t.folders.TemplateFile(DtXls)), nullptr);
  ASSERT_TRUE(t.lib.Save(false));

  auto records = std::make_unique<TCodeList>();
  records->AddOb(NewDocRecord("合同", DtDoc, 1));
  records->AddOb(NewDocRecord("季度", DtXls, 2));
  records->AddOb(NewDocRecord("空", DtXls, 3));
  Library classic("乙", t.folders.DataDir(), std::move(records));
  classic.Counter();  // attaches the attribute object
  static_cast<TAttOb*>(classic.Records().AttOb.get())->ID = 4;
  ASSERT_TRUE(classic.Save(false));
  EXPECT_EQ(ReadFile(t.lib.File()), ReadFile(classic.File()));
}

// Blank documents in Office Open XML take the templates' extensions.
TEST(DocKinds, BlankDocumentsTakeTheTemplatesExtension) {
  LibrarySample t;
  ScriptedPrompts prompts;
  WriteFile(t.folders.TemplateFile(DtDoc, true), "blank docx");
  WriteFile(t.folders.TemplateFile(DtXls, true), "blank xlsx");
  TCodeOb* word = AddBlankDocument(t.lib, nullptr, DtDoc, "文", t.folders.TemplateFile(DtDoc, true));
  TCodeOb* sheet = InsertBlankDocument(t.lib, t.Top(), 0, DtXls, "表", t.folders.TemplateFile(DtXls, true));
  ASSERT_NE(word, nullptr);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(word->Text, ".docx");
  EXPECT_EQ(sheet->Text, ".xlsx");
  EXPECT_EQ(t.Files(), (std::set<std::string>{"文_1.docx", "表_2.xlsx"}));
  EXPECT_EQ(ReadFile(t.lib.DocFile(*sheet)), "blank xlsx");
}

}  // namespace
