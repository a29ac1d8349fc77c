// What the shell and catalogue tests share beside tests/support: a workspace window
// that records what it is asked, a temporary application folder that App() works
// on, and the routes of the main window's forwarded commands.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/appstate.h"
#include "shell/qtstoreui.h"
#include "store/records.h"
#include "testfiles.h"

// A menu item or tool button of the main window and the workspace item it triggers.
struct Route {
  const char* from;
  const char* to;
};
// Every forwarded item of the menu bar and of the tool bar.
extern const std::vector<Route> kMenuRoutes;
extern const std::vector<Route> kToolRoutes;

// The programs' store windows for the span of a test: a password asked for is the
// question TFrmPwd of the prompts seam, which a script that does not expect it fails.
class InstalledQtStoreUi {
 public:
  InstalledQtStoreUi() { SetStoreUi(&ui); }
  ~InstalledQtStoreUi() { SetStoreUi(nullptr); }
  InstalledQtStoreUi(const InstalledQtStoreUi&) = delete;
  InstalledQtStoreUi& operator=(const InstalledQtStoreUi&) = delete;

  QtStoreUi ui;
};

// A catalogue without entries whose login password is stored as this text, read from
// no file.
std::unique_ptr<Catalogue> CatalogueStoring(const std::string& stored, const AppFolder& folders = AppFolder{});

// A workspace window that records what the shell asks of it.
class FakeWorkspace : public WorkspaceWindow {
 public:
  bool TriggerItem(const std::string& itemName) override {
    triggered.push_back(itemName);
    return true;
  }
  bool IsItemEnabled(const std::string&) const override { return true; }
  void LoadConfig() override { ++loadConfigCalls; }
  void BringToFront() override { ++bringToFrontCalls; }
  // The normal close as the workspace does it: saves when flagged, releases the
  // library, settles the main window.
  void CloseWorkspace() override;
  void DestroyWithoutClose() override { ++destroyCalls; }
  void ShowReadOnlyLibrary() override { ++readOnlyShown; }

  std::vector<std::string> triggered;
  int loadConfigCalls = 0;
  int bringToFrontCalls = 0;
  int closeCalls = 0;
  int destroyCalls = 0;
  int readOnlyShown = 0;
  std::vector<std::string> catalogueAtClose;  // the libraries the catalogue file listed then
};

class AppFolderTest : public ::testing::Test {
 public:
  // The names of a catalogue file on disk, in order.
  static std::vector<std::string> NamesInFile(const std::string& path);

 protected:
  // A fresh application folder with the data folders, App().AppDir pointing at it,
  // an empty catalogue with its attribute object.
  void SetUp() override;
  void TearDown() override;

  // A library on disk: its file (an empty library list) and, when asked, its
  // document folder holding one document file "doc_1.doc" with the text "doc".
  void MakeLibraryFiles(const std::string& name, bool withFolder = true);
  // A library file holding a Word document record for each name (ids from 1), as
  // another program may write it; no document files.
  void WriteLibraryFile(const std::string& name, const std::vector<std::string>& documents);
  // The names of the top records of a library in memory, and of a library file.
  static std::vector<std::string> RecordNames(const Library& lib);
  static std::vector<std::string> RecordNamesInFile(const std::string& path);
  // A library of the application folder in memory only, holding that many empty
  // records, as the workspace holds the open one.
  static std::unique_ptr<Library> InMemoryLibrary(const std::string& name, int records = 1);
  // A catalogue entry appended to GcList (tests build the list in order).
  static void AddEntry(const std::string& name, double creDate = 45000.5);
  // GcList made anew, listing only these entries (dated 45000.5) and read from no file.
  static void ListOnly(const std::vector<std::string>& names);
  // A catalogue file listing these libraries, as another program writes it.
  static void WriteCatalogueFile(const std::vector<std::string>& names, int count = 0,
                                 const std::string& password = "");
  // The names of the catalogue in order.
  static std::vector<std::string> Names();

  // A scratch folder beside the application folder, for exports and imports.
  std::string Outside() const { return root_.Root() + "outside/"; }
  // The application folder, also after App().Reset().
  std::string AppDir() const { return root_.Root() + "app/"; }

 private:
  TempDir root_;
};
