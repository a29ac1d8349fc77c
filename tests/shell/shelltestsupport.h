// What the shell and catalogue tests share: the QApplication of a widget test, a
// temporary application folder that App() works on, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/appstate.h"
#include "store/records.h"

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

  std::vector<std::string> triggered;
  int loadConfigCalls = 0;
  int bringToFrontCalls = 0;
  int closeCalls = 0;
  int destroyCalls = 0;
  bool catalogueExistedAtClose = false;
};

// The one QApplication of a test program (offscreen under CTest).
void EnsureQtApplication();

// Process-wide state back to nothing, as before the main window's creation.
void ResetAppState();

class AppFolderTest : public ::testing::Test {
 protected:
  // A fresh application folder with the data folders, App().AppDir pointing at it,
  // an empty catalogue with its attribute object.
  void SetUp() override;
  void TearDown() override;

  // A library on disk: its file (an empty library list) and, when asked, its
  // document folder holding one document file "doc_1.doc" with the text "doc".
  void MakeLibraryFiles(const std::string& name, bool withFolder = true);
  // A catalogue entry appended to GcList (tests build the list in order).
  TGcOb* AddEntry(const std::string& name, double creDate = 45000.5);
  // The names of the catalogue in order.
  static std::vector<std::string> Names();
  // The names of a catalogue file on disk, in order.
  static std::vector<std::string> NamesInFile(const std::string& path);

  // A scratch folder beside the application folder, for exports and imports.
  std::string Outside() const { return root_ + "outside/"; }
  std::string AppDir() const { return App().AppDir; }
  static void WriteFile(const std::string& path, const std::string& content);
  static std::string ReadFile(const std::string& path);
  // Writes the list (which has an attribute object) as a store file whose
  // attribute object names a class the store does not know ("T..." becomes "Q..."):
  // the uncompressed form, which the store reads too.
  static void WriteWithUnknownClass(const std::string& path, tvrlist& list);

 private:
  std::string root_;
};
