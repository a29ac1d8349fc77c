// Folder and document operations of the core: records, ids, counter and files
// checked together after each.
#include <filesystem>
#include <functional>

#include "library/nodeops.h"
#include "libraryfixture.h"
#include "platform/fsops.h"
#include "scriptedprompts.h"

namespace {

namespace fs = std::filesystem;

// Tree notation: name(children) for a folder with a child list, and name:id for a document. Each
// document's file is name_id.ext.
const std::string kSampleTree = "财务(合同:5 季度:6) 人事 说明:7";
const std::set<std::string> kSampleFiles = {"合同_5.doc", "季度_6.xls", "说明_7.doc"};

// Takes the set by value, so kSampleFiles stays untouched. Names in more are added first, then
// names in less are removed.
std::set<std::string> With(std::set<std::string> files, std::initializer_list<std::string> more,
                           std::initializer_list<std::string> less = {}) {
  files.insert(more);
  for (const std::string& f : less) files.erase(f);
  return files;
}

class NodeOpsTest : public LibraryTest {
 protected:
  void SetUp() override { MakeSample(); }
};

struct Case {
  const char* what;
  // Runs the operation with the prompts it should see; answers the name of the
  // record it made or changed, "" for none.
  std::function<std::string(LibrarySample&, ScriptedPrompts&)> run;
  std::string tree;
  std::set<std::string> files;
  int32_t counter;
};

// A refused operation returns null, which reads as "", the same as no record made.
std::string NameOf(const TCodeOb* record) { return record ? record->Mc : std::string(); }

TEST(NodeOps, EachOperationChangesRecordsCounterAndFilesTogether) {
  // The name " 新 " is kept untrimmed, which gives "  新 ()" after the separating space. A name of
  // only blanks is refused instead.
  const Case cases[] = {
      {"folder at the top, with a child list",
       [](LibrarySample& t, ScriptedPrompts&) { return NameOf(AddFolder(t.lib, nullptr, " 新 ")); },
       kSampleTree + "  新 ()", kSampleFiles, 8},
      {"folder into a folder without child list",
       [](LibrarySample& t, ScriptedPrompts&) { return NameOf(AddFolder(t.lib, &t.Rec("人事"), "新")); },
       "财务(合同:5 季度:6) 人事(新()) 说明:7", kSampleFiles, 8},
      {"blank folder name refused without a word",
       [](LibrarySample& t, ScriptedPrompts&) { return NameOf(AddFolder(t.lib, &t.Rec("人事"), " \t")); }, kSampleTree,
       kSampleFiles, 8},
      {"folder name with a slash refused with a message",
       [](LibrarySample& t, ScriptedPrompts& p) {
         // A slash in a folder name is refused, and the prompt must name the “/”.
         p.ExpectMessage("“/”");
         return NameOf(AddFolder(t.lib, nullptr, "a/b"));
       },
       kSampleTree, kSampleFiles, 8},
      {"inserted folder, without a child list",
       [](LibrarySample& t, ScriptedPrompts&) { return NameOf(InsertFolder(t.lib, t.Top(), 1, "插")); },
       "财务(合同:5 季度:6) 插 人事 说明:7", kSampleFiles, 8},
      {"imported Word file under the counter's id",
       [](LibrarySample& t, ScriptedPrompts&) {
         // The counter's 8 becomes the new document's id and its file 报告_8.doc, and the counter
         // moves on to 9.
         return NameOf(ImportDocument(t.lib, &t.Rec("财务"), t.Outside("报告.doc")));
       },
       "财务(合同:5 季度:6 报告:8) 人事 说明:7", With(kSampleFiles, {"报告_8.doc"}), 9},
      {"imported file whose id is taken on disk skips that id",
       [](LibrarySample& t, ScriptedPrompts&) {
         // A leftover 表_8.xls holds id 8 on disk, so the import takes 9 and the counter ends at
         // 10. The .XLS extension comes out as .xls, and the leftover file stays.
         WriteFile(t.DocPath("表", 8, DtXls), "left over");
         return NameOf(ImportDocument(t.lib, nullptr, t.Outside("表.XLS")));
       },
       kSampleTree + " 表:9", With(kSampleFiles, {"表_8.xls", "表_9.xls"}), 10},
      {"imported file of any other kind keeps its extension",
       [](LibrarySample& t, ScriptedPrompts&) {
         return NameOf(ImportDocument(t.lib, &t.Rec("人事"), t.Outside("note.txt")));
       },
       "财务(合同:5 季度:6) 人事(note:8) 说明:7", With(kSampleFiles, {"note_8.txt"}), 9},
      {"import of a file that cannot be read refused, the folder keeps its new child list",
       [](LibrarySample& t, ScriptedPrompts& p) {
         // The read fails after 人事 has been given its empty child list, which stays as "人事()". Yet
         // the case expects the library unmodified and the counter at 8.
         p.ExpectMessage("导入文件失败，请重新新增文档");
         return NameOf(ImportDocument(t.lib, &t.Rec("人事"), t.tmp.Root() + "nowhere.doc"));
       },
       "财务(合同:5 季度:6) 人事() 说明:7", kSampleFiles, 8},
      {"inserted import before a sibling",
       [](LibrarySample& t, ScriptedPrompts&) { return NameOf(InsertDocument(t.lib, t.Top(), 2, t.Outside("a.xls"))); },
       "财务(合同:5 季度:6) 人事 a:8 说明:7", With(kSampleFiles, {"a_8.xls"}), 9},
      {"blank Excel document from the template",
       [](LibrarySample& t, ScriptedPrompts&) {
         return NameOf(AddBlankDocument(t.lib, nullptr, DtXls, "空", t.folders.TemplateFile(DtXls)));
       },
       kSampleTree + " 空:8", With(kSampleFiles, {"空_8.xls"}), 9},
      {"blank document without template keeps its record",
       [](LibrarySample& t, ScriptedPrompts& p) {
         // With the template missing, the record 空:8 stays without a file. The counter still moves
         // to 9.
         p.ExpectMessage("拷贝文件出错！");
         return NameOf(AddBlankDocument(t.lib, &t.Rec("人事"), DtDoc, "空", t.tmp.Path("none.doc")));
       },
       "财务(合同:5 季度:6) 人事(空:8) 说明:7", kSampleFiles, 9},
      {"inserted blank document without template makes nothing",
       [](LibrarySample& t, ScriptedPrompts& p) {
         // The insert variant with a missing template leaves no record and takes no id, and it
         // shows its own message.
         p.ExpectMessage("导入文件失败，请重新插入空白 Word文档！");
         return NameOf(InsertBlankDocument(t.lib, t.Top(), 0, DtDoc, "空", t.tmp.Path("none.doc")));
       },
       kSampleTree, kSampleFiles, 8},
      {"document name too long for its file refused",
       [](LibrarySample& t, ScriptedPrompts& p) {
         p.ExpectMessage("名称太长");
         // A name of 250 characters is too long for its file name. It is refused before any id is
         // taken.
         return NameOf(AddBlankDocument(t.lib, nullptr, DtDoc, std::string(250, 'x'), t.folders.TemplateFile(DtDoc)));
       },
       kSampleTree, kSampleFiles, 8},
      {"rename of a document moves its file",
       [](LibrarySample& t, ScriptedPrompts&) {
         // The id stays 5. Only the file moves, from 合同_5.doc to 协议_5.doc.
         return RenameNode(t.lib, t.Rec("财务", "合同"), "协议") ? std::string("协议") : std::string();
       },
       "财务(协议:5 季度:6) 人事 说明:7", With(kSampleFiles, {"协议_5.doc"}, {"合同_5.doc"}), 8},
      {"rename onto an existing file keeps both names as they were",
       [](LibrarySample& t, ScriptedPrompts& p) {
         // 协议_5.doc already exists, so the rename is refused. The record keeps 合同 and both files
         // stay.
         WriteFile(t.DocPath("协议", 5, DtDoc), "in the way");
         p.ExpectMessage("文档文件无法更名");
         return RenameNode(t.lib, t.Rec("财务", "合同"), "协议") ? std::string("协议") : std::string();
       },
       kSampleTree, With(kSampleFiles, {"协议_5.doc"}), 8},
      {"rename of a document sharing its file with another record gives it a new id and a copy",
       [](LibrarySample& t, ScriptedPrompts&) {
         // A second record 说明:7 under 财务 now shares 说明_7.doc. Renaming the top one gives it the
         // counter's 8 and a copy 备注_8.doc, while the shared file stays for the other record. The
         // counter ends at 9.
         t.AddDoc(*t.Rec("财务").ChildList, "说明", DtDoc, 7, false);
         return RenameNode(t.lib, t.Rec("说明"), "备注") ? std::string("备注") : std::string();
       },
       "财务(合同:5 季度:6 说明:7) 人事 备注:8", With(kSampleFiles, {"备注_8.doc"}), 9},
      {"delete of a folder removes its documents' files",
       [](LibrarySample& t, ScriptedPrompts&) {
         // Deleting index 0 (财务) removes 合同_5.doc and 季度_6.xls with it.
         DeleteNode(t.lib, t.Top(), 0);
         return std::string("deleted");
       },
       "人事 说明:7",
       {"说明_7.doc"},
       8},
      {"delete keeps a file another record still names",
       [](LibrarySample& t, ScriptedPrompts&) {
         t.AddDoc(*t.Rec("财务").ChildList, "说明", DtDoc, 7, false);
         // The top-level 说明 still names 说明_7.doc, so the delete of 财务 leaves that file in place.
         DeleteNode(t.lib, t.Top(), 0);
         return std::string("deleted");
       },
       "人事 说明:7",
       {"说明_7.doc"},
       8},
      {"delete of a document whose file is gone says nothing",
       [](LibrarySample& t, ScriptedPrompts&) {
         // The file is gone before the delete of index 2 (说明). No message is scripted, and the
         // record still goes.
         fs::remove(t.DocPath("说明", 7, DtDoc));
         DeleteNode(t.lib, t.Top(), 2);
         return std::string("deleted");
       },
       "财务(合同:5 季度:6) 人事",
       {"合同_5.doc", "季度_6.xls"},
       8},
      {"move down", [](LibrarySample& t, ScriptedPrompts&) { return MoveNode(t.lib, t.Top(), 0, 1) ? "moved" : ""; },
       "人事 财务(合同:5 季度:6) 说明:7", kSampleFiles, 8},
      {"move up past the first place does nothing",
       [](LibrarySample& t, ScriptedPrompts&) { return MoveNode(t.lib, t.Top(), 0, -1) ? "moved" : ""; }, kSampleTree,
       kSampleFiles, 8},
  };
  // Each case gets a fresh LibrarySample of its own, not the fixture. This way no case sees
  // another's changes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LibrarySample t;
    t.MakeSample();
    {
      // The prompts live only for the run, so their script ends with the operation. Modified must
      // be true exactly when run answered a name.
      ScriptedPrompts prompts;
      const std::string made = c.run(t, prompts);
      EXPECT_EQ(t.lib.Modified(), !made.empty()) << "made: " << made;
    }
    EXPECT_EQ(t.Tree(), c.tree);
    EXPECT_EQ(t.Files(), c.files);
    EXPECT_EQ(t.lib.Counter(), c.counter);
  }
}

TEST_F(NodeOpsTest, ImportedFileKeepsItsContentAndBlankDocumentsTheTemplates) {
  ASSERT_NE(ImportDocument(lib, nullptr, Outside("报告.doc", "the report")), nullptr);
  ASSERT_NE(AddBlankDocument(lib, nullptr, DtDoc, "空", folders.TemplateFile(DtDoc)), nullptr);
  ASSERT_NE(InsertBlankDocument(lib, Top(), 0, DtXls, "表", folders.TemplateFile(DtXls)), nullptr);
  EXPECT_EQ(ReadFile(DocPath("报告", 8, DtDoc)), "the report");
  EXPECT_EQ(ReadFile(DocPath("空", 9, DtDoc)), "blank word");
  EXPECT_EQ(ReadFile(DocPath("表", 10, DtXls)), "blank excel");
  // From 8, the import takes 8, the blank Word document 9 and the inserted Excel 10, so the
  // counter ends at 11.
  EXPECT_EQ(lib.Counter(), 11);
}

TEST_F(NodeOpsTest, BatchImportTakesTheCounterInOrderAndStopsAtAFailure) {
  const std::string dir = tmp.Root() + "outside/";
  Outside("a.doc", "A");
  Outside("b.XLS", "B");
  ScriptedPrompts prompts;
  prompts.ExpectMessage("导入文件失败，请重新导入！");
  // The two files before missing.doc take 8 and 9 in order. The failure there stops the batch, so
  // the last a.doc is never imported and the counter ends at 10.
  const std::vector<TCodeOb*> added = ImportBatch(lib, &Rec("人事"), dir, {"a.doc", "b.XLS", "missing.doc", "a.doc"});
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(Tree(), "财务(合同:5 季度:6) 人事(a:8 b:9) 说明:7");
  EXPECT_EQ(ReadFile(DocPath("b", 9, DtXls)), "B");
  EXPECT_EQ(lib.Counter(), 10);
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
}

TEST_F(NodeOpsTest, RenameOfAFolderOrToAnEmptyNameTouchesNoFile) {
  ScriptedPrompts prompts;
  EXPECT_TRUE(RenameNode(lib, Rec("财务"), "账目"));
  // An empty name is refused. A name with a slash such as ../x is refused with the “/” message,
  // and no file is touched.
  EXPECT_FALSE(RenameNode(lib, Rec("账目"), ""));
  prompts.ExpectMessage("“/”");
  EXPECT_FALSE(RenameNode(lib, Rec("说明"), "../x"));
  EXPECT_EQ(Tree(), "账目(合同:5 季度:6) 人事 说明:7");
  EXPECT_EQ(Files(), kSampleFiles);
}

TEST_F(NodeOpsTest, ChildrenOfGivesTheTopLevelOrMakesAFoldersList) {
  EXPECT_EQ(&ChildrenOf(lib, nullptr), &lib.Records());
  // 人事 has no child list yet, so the first call makes one on the record. The second call must
  // return that same list.
  tvrlist& list = ChildrenOf(lib, &Rec("人事"));
  EXPECT_EQ(&list, Rec("人事").ChildList.get());
  EXPECT_EQ(&ChildrenOf(lib, &Rec("人事")), &list) << "made once";
}

}  // namespace
