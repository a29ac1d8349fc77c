#include "shelltestsupport.h"

#include <QApplication>
#include <zlib.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/storefile.h"

namespace fs = std::filesystem;

void EnsureQtApplication() {
  static int argc = 1;
  static char name[] = "shelltest";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
}

void FakeWorkspace::CloseWorkspace() {
  AppState& app = App();
  ++closeCalls;
  catalogueExistedAtClose = fs::exists(CatalogueFile());
  if (app.CurCodeList && app.SaveOnClose && app.CurGcOb) SaveLibraryFile(*app.CurCodeList, app.CurGcOb->Mc);
  app.CurCodeList.reset();
  app.ActivateMode = 3;
  app.TxtFrm = nullptr;
}

void ResetAppState() {
  AppState& app = App();
  app.ReleaseAll();
  app.TxtFrm = nullptr;
  app.MainFrm = nullptr;
  app.DownFile = nullptr;
  app.ActivateMode = 0;
  app.SaveOnClose = false;
  app.FsLibName.clear();
  app.FsLibPath.clear();
  app.CopyLibPath.clear();
}

void AppFolderTest::SetUp() {
  EnsureQtApplication();
  RegisterRecordClasses();
  ResetAppState();
  char pattern[] = "/tmp/pellico-shell-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root_ = std::string(pattern) + "/";
  const std::string appDir = root_ + "app/";
  for (const char* folder : {kDataFolder, kBackupFolder, kTimedBackupFolder, kExportFolder, kSysFolder})
    fs::create_directories(appDir + folder);
  fs::create_directories(Outside());
  App().AppDir = appDir;
  App().GcList = std::make_unique<TGcList>();
  App().GcList->AttOb = std::make_unique<TGcAttOb>();
  App().GcAttOb = App().GcList->GetAttOb();
}

void AppFolderTest::TearDown() {
  ResetAppState();
  std::error_code ec;
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

void AppFolderTest::MakeLibraryFiles(const std::string& name, bool withFolder) {
  TCodeList empty;
  ASSERT_TRUE(SaveFile(empty, LibraryFile(name), kProgressMax, false));
  if (withFolder) WriteFile(LibraryFolder(name) + "doc_1.doc", "doc");
}

TGcOb* AppFolderTest::AddEntry(const std::string& name, double creDate) {
  auto entry = std::make_unique<TGcOb>();
  entry->Mc = name;
  entry->CreDate = creDate;
  TGcOb* raw = entry.get();
  App().GcList->AddOb(std::move(entry));
  return raw;
}

std::vector<std::string> AppFolderTest::Names() {
  std::vector<std::string> names;
  if (App().GcList)
    for (int i = 0; i < App().GcList->Count(); ++i) names.push_back(App().GcList->GetObject(i)->Mc);
  return names;
}

std::vector<std::string> AppFolderTest::NamesInFile(const std::string& path) {
  TGcList list;
  EXPECT_TRUE(LoadFile(list, path, false)) << path;
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.GetObject(i)->Mc);
  return names;
}

void AppFolderTest::WriteFile(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string AppFolderTest::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void AppFolderTest::WriteWithUnknownClass(const std::string& path, tvrlist& list) {
  ASSERT_TRUE(SaveFile(list, path, kProgressMax, false));
  const std::string file = ReadFile(path);
  ASSERT_GT(file.size(), 4u);
  uLongf size = uint8_t(file[0]) | uint8_t(file[1]) << 8 | uint8_t(file[2]) << 16 | uLongf(uint8_t(file[3])) << 24;
  std::string stream(size, '\0');
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(stream.data()), &size,
                       reinterpret_cast<const Bytef*>(file.data() + 4), file.size() - 4),
            Z_OK);
  const size_t at = stream.find(list.AttOb->ClassName());
  ASSERT_NE(at, std::string::npos);
  stream[at] = 'Q';
  WriteFile(path, stream);
}
