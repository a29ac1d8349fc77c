// What the library core tests share: an application folder in a temporary folder
// with one library "甲" (records, counter, document files), and a one-line picture
// of the library to compare whole states in tables.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "library/appfolder.h"
#include "library/library.h"
#include "sampletree.h"
#include "testfiles.h"

class LibrarySample {
 public:
  LibrarySample();

  // The sample library kSample, counter 8.
  static constexpr const char* kSample = "财务(合同:5 季度.xls:6) 人事 说明:7";
  void MakeSample();
  // Adds the records of the notation (sampletree.h) at the top level; each document
  // has its file holding "<name> content".
  void Plant(const std::string& notation);

  TCodeOb& AddFolder(tvrlist& list, const std::string& name, bool withChildList = true);
  TCodeOb& AddDoc(tvrlist& list, const std::string& name, TDocType kind, int32_t id, bool withFile = true);
  // The document a file of that name becomes ("扫描.pdf": 扫描, its Text ".pdf").
  TCodeOb& AddDocFile(tvrlist& list, const std::string& fileName, int32_t id, bool withFile = true);
  // The top-level record of that name, or a child of it: Rec("财务"), Rec("财务", "合同").
  TCodeOb& Rec(const std::string& top, const std::string& child = "");
  tvrlist& Top() { return lib.Records(); }
  void SetCounter(int32_t value);

  // The tree in the notation of sampletree.h.
  std::string Tree() const { return TreeOf(lib.Records()); }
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
