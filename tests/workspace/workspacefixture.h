// What the workspace tests share: a temporary application folder with one open
// library, a main frame that records the status bar, and small builders for
// library records and document files (beside tests/support).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qtapp.h"
#include "shell/appstate.h"
#include "store/records.h"
#include "testfiles.h"

class TTxtFrm;
class TMyTreeNode;
class TMyTreeView;

class RecordingMainFrame : public MainFrame {
 public:
  void SetStatusText(int panel, const std::string& text) override {
    texts[panel] = text;
    links.erase(panel);
    told[panel].push_back(text);
  }
  void SetStatusLink(int panel, const std::string& text, std::function<void()> clicked) override {
    texts[panel] = text;
    told[panel].push_back(text);
    links[panel] = std::move(clicked);
  }
  void SetStatusPanelWidth(int panel, int width) override { widths[panel] = width; }
  void ShowHint(const std::string& hint) override { hints.push_back(hint); }
  void WorkspaceItemEnabled(const std::string& itemName, bool enabled) override { enabledItems[itemName] = enabled; }
  void WorkspaceItemCaption(const std::string& itemName, const std::string& caption) override {
    captions[itemName] = caption;
  }
  std::map<int, std::string> texts;
  std::map<int, std::function<void()>> links;    // the panels showing a link, with its click
  std::map<int, std::vector<std::string>> told;  // every text of each panel in turn
  std::map<int, int> widths;
  std::vector<std::string> hints;
  std::map<std::string, bool> enabledItems;
  std::map<std::string, std::string> captions;
};

// Checks the library tree of the window against the records of its library: for
// every node made so far, the model's rows (captions, ids, order, the records and
// child lists the nodes are bound to) against its record list, and for children not
// yet made their deferred count. The first difference fails the test.
void ExpectModelMatchesRecords(TTxtFrm* frm);

class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // The tree of a window left open must match the records (ExpectModelMatchesRecords).
  void TearDown() override;

  // Creates the workspace window on the open library (App().CurLib).
  TTxtFrm* OpenWindow();
  // Closes the window through its close handling and frees it.
  void CloseWindow();
  // The library's tree MTV and the secondary library's tree TvMB, by their names.
  TMyTreeView* Tree() const;
  TMyTreeView* SecondaryTree() const;
  // Writes IsDelOrgNode into the settings file and has the window read its settings.
  void SetDelOrgMode(int mode);
  // Runs the command of the workspace item of that name, as its menu item does (the
  // item must be enabled), then checks the tree against the records.
  void Command(const std::string& itemName);

  // Library "甲" in the catalogue and open; its folder exists.
  std::string LibName() const { return "甲"; }
  std::string LibDir() const;
  std::string AppDir() const;
  tvrlist& Root() { return App().CurLib->Records(); }

  // Adds the records of the notation (sampletree.h) at the end of list, or of the top
  // level; each document gets its file holding "<name> content".
  void Plant(const std::string& notation) { Plant(Root(), notation); }
  void Plant(tvrlist& list, const std::string& notation);
  // The record at the path of names below the top level, null when there is none.
  TCodeOb* RecordAt(const std::vector<std::string>& path);
  // Record builders; a document gets its file in the library folder when withFile.
  TCodeOb& AddFolder(tvrlist& list, const std::string& name);
  TCodeOb& AddDoc(tvrlist& list, const std::string& name, TDocType kind, int32_t id, bool withFile = true);
  // The document a file of that name becomes ("扫描.pdf": 扫描 with its file 扫描_ID.pdf).
  TCodeOb& AddDocFile(tvrlist& list, const std::string& fileName, int32_t id);
  tvrlist& Children(TCodeOb& folder);
  // The file of a document of the open library.
  std::string DocPath(const std::string& name, int32_t id, TDocType kind) const;
  // A scratch folder outside the application folder, for files to import.
  std::string Outside() const;

  // The node of MTV whose path of captions below the root is given, e.g. {"财务", "报告"}.
  TMyTreeNode* NodeAt(const std::vector<std::string>& path);
  // Captions of the children of a node (root for null) in order, building them.
  static std::vector<std::string> Captions(TMyTreeNode* node);
  // The names of a record list in order.
  static std::vector<std::string> Names(const tvrlist* list);

  TTxtFrm* frm = nullptr;
  RecordingMainFrame mainFrame;
  std::unique_ptr<TempDir> tempDir;
  std::string tmp;  // the temporary folder, without a trailing "/"
};
