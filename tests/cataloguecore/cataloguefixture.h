// What the catalogue core tests share: an application folder in a temporary folder,
// libraries on disk, and the catalogue under test, every question answered through
// the scripted prompts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cataloguecore/catalogue.h"
#include "library/appfolder.h"
#include "testfiles.h"

using NameList = std::vector<std::string>;

class CatalogueTest : public ::testing::Test {
 protected:
  CatalogueTest();

  // A library on disk: its file (an empty library) and, when asked, its document
  // folder holding "doc_1.doc" with the text "doc".
  void MakeLibrary(const std::string& name, bool withFolder = true);
  // A catalogue list of these entries, dated creDate, with its attribute object.
  static std::unique_ptr<TGcList> ListOf(const NameList& names, const std::string& password = "",
                                         double creDate = 45000.5);
  // A catalogue file listing these libraries, as another program writes it.
  void WriteCatalogueFile(const NameList& names, const std::string& password = "");
  // The catalogue under test made anew: these entries, dated creDate, read from no file.
  void ListInMemory(const NameList& names, double creDate = 45000.5);

  NameList Names() const;
  static NameList NamesOf(const TGcList& list);
  NameList NamesInFile() const;
  // A path beside the application folder, for exports and imports.
  std::string Outside(const std::string& name) const { return tmp.Root() + "outside/" + name; }

  TempDir tmp;
  AppFolder folders{tmp.Root() + "app/"};
  std::unique_ptr<Catalogue> catalogue;
};
