/*
 * Helpers shared by the shell and catalogue tests: a temporary application folder that App()
 * points at, readers and writers for library and catalogue files through SaveFile and LoadFile, an
 * in-memory catalogue in App().GcList, and a fake workspace close that behaves like the real one.
 * SetUp resets App(), creates the data, backup, timed backup, export and system subfolders plus a
 * scratch folder outside them, and installs an empty catalogue. Helpers that use App().GcList or
 * DataDir() therefore need SetUp to have run first. The two route tables pair each forwarded menu
 * item or tool button with the workspace item it should trigger.
 */
#include "shelltestsupport.h"

#include <filesystem>

#include "qtapp.h"
#include "store/storefile.h"

namespace fs = std::filesystem;

// The order matters. The catalogue file is captured first, then the library is saved, then
// everything is released. A save happens only when a library is open and SaveOnClose is set.
void FakeWorkspace::CloseWorkspace() {
  AppState& app = App();
  ++closeCalls;
  // The snapshot records what the file held before this close saved anything. If no catalogue file
  // exists, catalogueAtClose keeps whatever it held before.
  if (fs::exists(CatalogueFile())) catalogueAtClose = AppFolderTest::NamesInFile(CatalogueFile());
  // This must run before the reset on the next line, which releases the library being saved.
  if (app.CurLib && app.SaveOnClose) SaveLibraryFile(*app.CurLib);
  app.CurLib.reset();
  app.ActivateMode = Activation::Nothing;
  // Clears the window pointer that App() holds, together with the library and the activation mode.
  app.TxtFrm = nullptr;
}

// The Qt application and the record classes are set up before anything builds widgets or reads or
// writes store files.
void AppFolderTest::SetUp() {
  EnsureQtApp();
  RegisterRecordClasses();
  App().Reset();
  // Each folder constant is appended to AppDir(), which ends in "/". create_directories also makes
  // missing parents and does not fail on folders that already exist.
  for (const char* folder : {kDataFolder, kBackupFolder, kTimedBackupFolder, kExportFolder, kSysFolder})
    fs::create_directories(AppDir() + folder);
  fs::create_directories(Outside());
  // This must follow App().Reset() on the line above, because the reset clears AppDir. AppDir()
  // keeps the path so it can be restored here.
  App().AppDir = AppDir();
  // Every test starts with an empty catalogue that has its attribute object, so Names() and
  // AddEntry work without a catalogue file on disk.
  ListOnly({});
}

// Resets App() so no later test still sees this test's folders, which are removed with root_.
void AppFolderTest::TearDown() { App().Reset(); }

void AppFolderTest::MakeLibraryFiles(const std::string& name, bool withFolder) {
  TCodeList empty;
  // ASSERT_TRUE inside a void helper returns only from the helper; the calling test keeps running
  // with a fatal failure recorded.
  ASSERT_TRUE(SaveFile(empty, LibraryFile(name), kProgressMax, false));
  if (withFolder) WriteFile(LibraryFolder(name) + "doc_1.doc", "doc");
}

void AppFolderTest::WriteLibraryFile(const std::string& name, const std::vector<std::string>& documents) {
  TCodeList list;
  for (const std::string& document : documents) {
    auto record = std::make_unique<TCodeOb>();
    record->Mc = document;
    // Each ID is taken before the record is added, so records are numbered from 1. For example,
    // two documents get IDs 1 and 2, and the attribute object added afterwards gets ID 3.
    record->ID = list.Count() + 1;
    record->NodeStyle = DtDoc;
    list.AddOb(std::move(record));
  }
  list.AttOb = std::make_unique<TAttOb>();
  list.GetAttOb()->ID = list.Count() + 1;
  ASSERT_TRUE(SaveFile(list, LibraryFile(name), kProgressMax, false));
}

std::vector<std::string> AppFolderTest::RecordNames(const Library& lib) {
  std::vector<std::string> names;
  // Reads only the records that Records() lists, in their order, taking each one's Mc.
  for (int i = 0; i < lib.Records().Count(); ++i) names.push_back(lib.Records().ObAt(i)->Mc);
  return names;
}

std::vector<std::string> AppFolderTest::RecordNamesInFile(const std::string& path) {
  TCodeList list;
  // EXPECT rather than ASSERT lets the helper still return a vector. A load failure is reported
  // with its path, and whatever the list holds is returned.
  EXPECT_TRUE(LoadFile(list, path, false)) << path;
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.ObAt(i)->Mc);
  return names;
}

std::unique_ptr<Library> AppFolderTest::InMemoryLibrary(const std::string& name, int records) {
  auto list = std::make_unique<TCodeList>();
  // The records are default-constructed and unnamed. The Library takes ownership of the list with
  // DataDir() as its folder, and nothing is written to disk.
  for (int i = 0; i < records; ++i) list->AddOb(std::make_unique<TCodeOb>());
  return std::make_unique<Library>(name, DataDir(), std::move(list));
}

namespace {

// Builds the list used by ListOnly, WriteCatalogueFile and CatalogueStoring. Every entry gets the
// same creation date of 45000.5, and the attribute object carries the count and the password
// exactly as given.
std::unique_ptr<TGcList> CatalogueList(const std::vector<std::string>& names, int count, const std::string& password) {
  auto list = std::make_unique<TGcList>();
  for (const std::string& name : names) {
    auto entry = std::make_unique<TGcOb>();
    entry->Mc = name;
    entry->CreDate = 45000.5;
    list->AddOb(std::move(entry));
  }
  list->AttOb = std::make_unique<TGcAttOb>();
  list->GetAttOb()->Count = count;
  list->GetAttOb()->PassWord = password;
  return list;
}

}  // namespace

std::unique_ptr<Catalogue> CatalogueStoring(const std::string& stored, const AppFolder& folders) {
  // Uses no entries and a count of 0, so only the stored password text distinguishes this
  // catalogue.
  return std::make_unique<Catalogue>(folders, CatalogueList({}, 0, stored));
}

void AppFolderTest::AddEntry(const std::string& name, double creDate) {
  // Requires App().GcList to exist, which SetUp guarantees.
  Catalogue& catalogue = *App().GcList;
  // Added at the top, it goes down to the end.
  catalogue.Add(name, creDate);
  // As a worked example, with two entries already listed the new entry starts at row 0.
  // MoveDown(0) and MoveDown(1) succeed, MoveDown(2) fails, and the entry ends as row 2.
  int row = 0;
  while (catalogue.MoveDown(row)) ++row;
}

void AppFolderTest::ListOnly(const std::vector<std::string>& names) {
  // Replaces the whole list, dropping any earlier entries, with a count of 0 and no password.
  App().GcList = std::make_unique<Catalogue>(Folders(), CatalogueList(names, 0, ""));
}

void AppFolderTest::WriteCatalogueFile(const std::vector<std::string>& names, int count, const std::string& password) {
  // Writes only the catalogue file; App().GcList is left as it was.
  ASSERT_TRUE(SaveFile(*CatalogueList(names, count, password), CatalogueFile(), kProgressMax, false));
}

std::vector<std::string> AppFolderTest::Names() {
  std::vector<std::string> names;
  // Returns an empty vector when no catalogue is loaded.
  if (App().GcList)
    for (int i = 0; i < App().GcList->Count(); ++i) names.push_back(App().GcList->Entry(i)->Mc);
  return names;
}

std::vector<std::string> AppFolderTest::NamesInFile(const std::string& path) {
  TGcList list;
  // Loads into a local list, so App() is untouched. Failures are reported like RecordNamesInFile.
  EXPECT_TRUE(LoadFile(list, path, false)) << path;
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.GetObject(i)->Mc);
  return names;
}

// Every forwarded item of the menu bar and the tool bar.
const std::vector<Route> kMenuRoutes = {
    {"mm_OpenFS", "N_OpenFS"},
    {"mm_AddNode", "N_AddNode"},
    {"mm_InsertNode", "N_InsertNode"},
    {"mm_AddDoc", "N_AddTxt"},
    {"mm_InsertDoc", "N_InsertDoc"},
    {"mm_BatchImp", "N_BatchImp"},
    {"mm_ExpNowDoc", "N_ExpNowDoc"},
    {"mm_ExpFolder", "N_ExpFolder"},
    {"mm_ExpAll", "N_ExpAll"},
    {"mm_AddBlankWord", "N_NewBlankWord"},
    {"mm_AddBlankExcel", "N_NewBlankXLS"},
    {"mm_InsBlankWord", "N_InsBlankWord"},
    {"mm_InsBlankExcel", "N_InsBlankExcel"},
    {"mm_ModiNode", "N_EditName"},
    {"mm_ModiDoc", "N_ModiDoc"},
    {"mm_Copy", "N_Copy"},
    {"mm_Paste", "N_Paste"},
    {"mm_DelNode", "N_DleNode"},
    {"mm_FullExp", "N_FullExpand"},
    {"mmOneLev", "mm_OneLevel"},
    {"mm_FullCol", "N_FullCollapse"},
};
// Several tool buttons share a target with a menu item, such as tbAddDoc and mm_AddDoc, which both
// trigger N_AddTxt. N_MoveUp and N_MoveDown are reached only from the tool bar.
const std::vector<Route> kToolRoutes = {
    {"tbFS", "N_OpenFS"},
    {"tbAddNode", "N_AddNode"},
    {"tb_InsertNode", "N_InsertNode"},
    {"tbAddDoc", "N_AddTxt"},
    {"tb_InsertDoc", "N_InsertDoc"},
    {"tbNewBlankWord", "N_NewBlankWord"},
    {"tbNewBlankExcel", "N_NewBlankXLS"},
    {"tbReName", "N_EditName"},
    {"tbModiDoc", "N_ModiDoc"},
    {"tbDelNode", "N_DleNode"},
    {"tbMoveUp", "N_MoveUp"},
    {"tbMoveDown", "N_MoveDown"},
};
