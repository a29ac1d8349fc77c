// Process-wide state shared by the windows of Varnel, in one place, and the path
// rules of the application folder. It owns what it holds: the catalogue, the open
// library and the clipboard. The two window references are cleared by the windows'
// own destructors, so neither outlives its window.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cataloguecore/catalogue.h"
#include "library/appfolder.h"
#include "library/librariessearch.h"
#include "library/library.h"
#include "library/transfer.h"

// What the main window needs of the workspace window: the menu items by name
// (the menu bar and tool bar trigger them), the settings reload, and closing.
class WorkspaceWindow {
 public:
  virtual ~WorkspaceWindow() = default;
  // Triggers the click of the named context-menu item. Does nothing (false) when
  // the item is missing or disabled.
  virtual bool TriggerItem(const std::string& itemName) = 0;
  virtual bool IsItemEnabled(const std::string& itemName) const = 0;
  virtual void LoadConfig() = 0;
  virtual void BringToFront() = 0;
  // The normal close: saves when SaveOnClose is set, releases the open library,
  // ActivateMode := Nothing, TxtFrm := none, window freed.
  virtual void CloseWorkspace() = 0;
  // Destroyed at once without the close handling (the ledger's open has just
  // handled the library itself).
  virtual void DestroyWithoutClose() = 0;
  // The library shown became read-only: the commands that would change it go off.
  virtual void ShowReadOnlyLibrary() {}
};

// What the workspace needs of the main window: its status bar and the state of
// the main-menu items that follow workspace items.
class MainFrame {
 public:
  // The panel that tells how far the search index is; hidden while its text is empty.
  static constexpr int kSearchPanel = 3;
  // The panel that tells how far the reading of scans by OCR is; hidden while empty.
  static constexpr int kOcrPanel = 4;
  virtual ~MainFrame() = default;
  virtual void SetStatusText(int panel, const std::string& text) = 0;
  // The text as a link, which calls clicked, until the panel's text is set again. A
  // frame without links shows the text alone.
  virtual void SetStatusLink(int panel, const std::string& text, std::function<void()> /*clicked*/) {
    SetStatusText(panel, text);
  }
  virtual void SetStatusPanelWidth(int panel, int width) = 0;
  // Panel 1 shows the hint, or the home-page text when the hint is empty.
  virtual void ShowHint(const std::string& hint) = 0;
  // A notice that stays until it is told again (empty: none), where hints do not
  // overwrite it.
  virtual void ShowNotice(const std::string& notice) { SetStatusText(0, notice); }
  // A workspace item changed its enabled state or its caption (menu-bar items may
  // follow it).
  virtual void WorkspaceItemEnabled(const std::string& itemName, bool enabled) = 0;
  virtual void WorkspaceItemCaption(const std::string& itemName, const std::string& caption) = 0;
  // The library in the workspace is read-only, or no longer: the frame's own
  // commands that would change it follow. A frame without such commands ignores it.
  virtual void ShowReadOnly(bool /*readOnly*/) {}
  // Another program holds the application folder now: the frame's commands that make
  // libraries or passwords go off.
  virtual void ShowFolderReadOnly() {}
};

// What the main window does when it next becomes active.
enum class Activation {
  Login,          // at start: ask the login password (when one is stored), then show the ledger
  ShowWorkspace,  // after the login: bring the workspace window to the front
  Nothing,        // a library was just opened or closed by its own window
};

struct AppState {
  std::string AppDir;       // the application folder of the user's data, with a trailing "/"
  std::string ResourceDir;  // the help as shipped, with a trailing "/"
  // Installed below a folder the package manager owns, which the updater may not write.
  bool Installed = false;
  // The catalogue, from the main window's creation to its close.
  std::unique_ptr<Catalogue> GcList;
  // Another program holds the application folder: nothing below it is written, and
  // every library opens read-only.
  bool ReadOnly = false;
  // The library open in the workspace; its name is its own, not its catalogue entry's.
  std::unique_ptr<Library> CurLib;
  bool SaveOnClose = false;
  Activation ActivateMode = Activation::Login;
  WorkspaceWindow* TxtFrm = nullptr;
  // What the workspace's copy left; it outlives the workspace.
  Clipboard Copied;
  MainFrame* MainFrm = nullptr;
  // The passwords of the libraries opened in this run, by name, so that the ledger's
  // search may read them again; held in memory only, never written or shown.
  std::map<std::string, std::string> OpenedPasswords;
  // The node the workspace selects, with its folders opened, when it next opens a
  // library (a result of the ledger's search).
  std::optional<FoundNode> SelectAtOpen;

  // Destroys the workspace window, when there is one, without its close handling.
  void DropWorkspace();
  // Another program took the application folder over while this one runs: from now on
  // nothing below it is written; the catalogue, the open library and the windows
  // turn read-only (unsaved changes stay in memory, unsaved).
  void BecomeReadOnly();
  // The open library becomes lib (none for null). The workspace window goes first,
  // without its close handling, since its nodes point into the old library's records;
  // whatever had to be saved, the caller saved. A library with a password leaves it
  // in OpenedPasswords.
  void ReplaceOpenLibrary(std::unique_ptr<Library> lib);
  // Releases the catalogue, the open library and the clipboard.
  void ReleaseAll();
  // Everything back to nothing, as before the main window's creation.
  void Reset();
};

AppState& App();

// Whether the library of that name is the one open in the workspace.
bool IsOpenLibrary(const std::string& name);

// The application folder of App().
AppFolder Folders();
std::string DataDir();                               // AppDir + "信息库文件/"
std::string CatalogueFile();                         // DataDir() + "XxkList.mrv"
std::string LibraryFile(const std::string& name);    // DataDir() + name + ".xxk"
std::string LibraryFolder(const std::string& name);  // DataDir() + name + "/"
std::string SettingsFile();                          // AppDir + "Pirel.ini"

// Writes the library to its file with the progress window shown, as SaveOpenLibrary
// (librarysave.h); false when it failed, which the user was told with the path and
// the reason.
bool SaveLibraryFile(Library& lib);
// Writes the catalogue (Catalogue::Save: no progress window, a failure told the same
// way, a catalogue file that another program wrote since it was read not written
// over unasked); a read-only program never writes it.
bool SaveCatalogue();
// Joins into the catalogue each conflict copy of its file that a file synchroniser
// left in the data folder (Catalogue::MergeConflictCopy).
void JoinCatalogueConflictCopies();

// Before the program ends without saving: true when the open library holds no
// changes that its file lacks, or the user agrees to drop them (default No).
bool MayDropUnsavedChanges();
