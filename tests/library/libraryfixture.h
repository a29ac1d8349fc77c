// What the library core tests share: an application folder in a temporary folder
// with one library "甲" (records, counter, document files), and a one-line picture
// of the library to compare whole states in tables.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "library/appfolder.h"
#include "library/library.h"
#include "testfiles.h"

class LibrarySample {
 public:
  LibrarySample();

  // The sample library, counter 8:
  //   财务 (合同 5 .doc, 季度 6 .xls)   人事 (no child list)   说明 7 .doc
  // Each document has its file holding "<name> content".
  void MakeSample();

  TCodeOb& AddFolder(tvrlist& list, const std::string& name, bool withChildList = true);
  TCodeOb& AddDoc(tvrlist& list, const std::string& name, TDocType kind, int32_t id, bool withFile = true);
  // The document a file of that name becomes ("扫描.pdf": 扫描, its Text ".pdf").
  TCodeOb& AddDocFile(tvrlist& list, const std::string& fileName, int32_t id, bool withFile = true);
  // The top-level record of that name, or a child of it: Rec("财务"), Rec("财务", "合同").
  TCodeOb& Rec(const std::string& top, const std::string& child = "");
  tvrlist& Top() { return lib.Records(); }
  void SetCounter(int32_t value);

  // The tree in one line: a folder as name, or name(children) when it has a child
  // list; a document as name:id; siblings separated by blanks.
  std::string Tree() const { return TreeOf(lib.Records()); }
  static std::string TreeOf(const tvrlist& list);
  // The names of the files in the document folder (the recycle bin's folder not included).
  std::set<std::string> Files() const;
  std::string DocPath(const std::string& name, int32_t id, TDocType kind) const;
  // A file outside the application folder, for imports.
  std::string Outside(const std::string& name, const std::string& content = "imported");

  TempDir tmp;
  AppFolder folders{tmp.Root() + "app/"};
  Library lib{"甲", folders.DataDir(), nullptr};
};

class LibraryTest : public ::testing::Test, public LibrarySample {};
