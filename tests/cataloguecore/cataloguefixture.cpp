/*
 * Builds the state the catalogue tests start from. The constructor registers the record classes,
 * makes the application, data and outside folders, and sets an empty catalogue in memory. The
 * helpers write empty libraries and catalogue files through SaveFile, build a TGcList one entry at
 * a time, and read entry names back from the catalogue in memory or, through LoadFile, from the
 * catalogue file. Names always come back in list order.
 */
#include "cataloguefixture.h"

#include "platform/fsops.h"
#include "store/storefile.h"

CatalogueTest::CatalogueTest() {
  // Runs before any helper saves or loads a file.
  RegisterRecordClasses();
  EXPECT_TRUE(CreateFolder(tmp.Root() + "app"));
  EXPECT_TRUE(CreateFolder(folders.DataDir()));
  EXPECT_TRUE(CreateFolder(tmp.Root() + "outside"));
  // Gives each test a catalogue even if it never loads one, so catalogue is set from construction
  // on.
  ListInMemory({});
}

void CatalogueTest::MakeLibrary(const std::string& name, bool withFolder) {
  TCodeList empty;
  // An ASSERT inside a helper returns only from the helper, so the test itself goes on. When the
  // save fails, the folder is not written.
  ASSERT_TRUE(SaveFile(empty, folders.LibraryFile(name), kProgressMax, false));
  if (withFolder) WriteFile(folders.LibraryFolder(name) + "doc_1.doc", "doc");
}

std::unique_ptr<TGcList> CatalogueTest::ListOf(const NameList& names, const std::string& password, double creDate) {
  auto list = std::make_unique<TGcList>();
  for (const std::string& name : names) {
    auto entry = std::make_unique<TGcOb>();
    entry->Mc = name;
    entry->CreDate = creDate;
    list->AddOb(std::move(entry));
  }
  // Always made, so GetAttOb below is never null; an empty password still gets an attribute
  // object.
  list->AttOb = std::make_unique<TGcAttOb>();
  list->GetAttOb()->PassWord = password;
  return list;
}

void CatalogueTest::WriteCatalogueFile(const NameList& names, const std::string& password) {
  ASSERT_TRUE(SaveFile(*ListOf(names, password), folders.CatalogueFile(), kProgressMax, false));
}

void CatalogueTest::ListInMemory(const NameList& names, double creDate) {
  // No catalogue file is read or written here; the old catalogue object is replaced.
  catalogue = std::make_unique<Catalogue>(folders, ListOf(names, "", creDate));
}

NameList CatalogueTest::Names() const { return NamesOf(catalogue->List()); }

NameList CatalogueTest::NamesOf(const TGcList& list) {
  NameList names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.GetObject(i)->Mc);
  return names;
}

NameList CatalogueTest::NamesInFile() const {
  TGcList list;
  // A failed load is reported as a failure, but the names the list holds after it are still
  // returned.
  EXPECT_TRUE(LoadFile(list, folders.CatalogueFile(), false));
  return NamesOf(list);
}
