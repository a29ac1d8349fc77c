// The frame window of Varnel: a maximised MDI frame whose only child is the
// workspace window of the open library. It loads the catalogue at creation, opens
// the ledger on activation (after the login when a password is stored), carries the
// menu bar and tool bar, and writes the catalogue when it closes.
//
//   mainwindow.cpp          creation, activation, close, the own commands, status bar
//   mainwindowcommands.cpp  menu bar, tool bar and the routing of their items
//   librarywatch.cpp        the open library's file watched for changes made by
//                           other programs, and the library read again
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "library/programfolders.h"
#include "platform/fsops.h"
#include "shell/appstate.h"

class QAction;
class QFileSystemWatcher;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;
class QToolButton;
class TDownFile;

class TMainFrm : public QMainWindow, public MainFrame {
  Q_OBJECT
 public:
  // folders: where the program's resources and the user's data are.
  explicit TMainFrm(const ProgramFolders& folders);
  // A portable application folder: the executable's own unless a test gives one.
  explicit TMainFrm(const std::string& appDir = ExecutableDir());
  ~TMainFrm() override;

  QMdiArea* MdiArea;
  QToolBar* ToolBar;
  QLabel* StatusPanel0;  // the credit text
  QLabel* StatusPanel1;  // the hint, or the home page address
  QLabel* StatusPanel2;  // that another program changed the open library's file
  QLabel* StatusPanel3;  // how far the search index is (kSearchPanel)
  QLabel* StatusPanel4;  // how far the reading of scans is (kOcrPanel)

  // A menu item, tool button or menu of the menu bar by its name ("mm_AddNode",
  // "tbAddNode", "N_NodeMan"); null when there is none.
  QAction* MenuItem(const std::string& name) const;
  QToolButton* ToolButton(const std::string& name) const;
  QMenu* Menu(const std::string& name) const;

  void FormCreate();
  void FormActivate();
  void FormClose();

  // The own commands.
  void NewtbtClick();
  void OpentbtClick();
  void tbSaveClick();
  void mmSaveExitClick();
  void mm_NotSaveExitClick();
  void tbExitClick();
  // Commands of other windows.
  void mmPwdSetClick();
  void mm_OperateSetClick();
  void N_HelpClick();
  void mm_AboutClick();
  void mm_OnLineClick();
  void mm_mailMeClick();
  void ToolButton21Click();
  // The forwarded commands: the named item of the workspace window, when one is open.
  void ForwardToWorkspace(const std::string& workspaceItem);

  // The open library's file changed on disk (librarywatch.cpp). A change made by
  // another program is shown in the status bar at once and asked about on the next
  // activation (AskReloadChangedLibrary).
  void LibraryFileChanged(const std::string& path);
  void AskReloadChangedLibrary();
  // The library of that name read from its file into a new workspace, in place of
  // the open one, whose unsaved changes are dropped. Nothing changes when it cannot
  // be read.
  void OpenLibraryAgain(std::string name);

  // MainFrame
  void SetStatusText(int panel, const std::string& text) override;
  // Only the search panel takes a link; another shows the text alone.
  void SetStatusLink(int panel, const std::string& text, std::function<void()> clicked) override;
  void SetStatusPanelWidth(int panel, int width) override;
  void ShowHint(const std::string& hint) override;
  void WorkspaceItemEnabled(const std::string& itemName, bool enabled) override;
  void WorkspaceItemCaption(const std::string& itemName, const std::string& caption) override;
  void ShowReadOnly(bool readOnly) override;  // mainwindowcommands.cpp
  void ShowFolderReadOnly() override;
  void ShowNotice(const std::string& notice) override;  // in place of the credit line

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateMenus();    // mainwindowcommands.cpp
  void CreateToolBar();  // mainwindowcommands.cpp
  // The menu-bar item that follows that workspace item (enabled and captioned as it
  // is), empty for none (mainwindowcommands.cpp).
  static std::string FollowerOf(const std::string& workspaceItem);
  void CreateStatusBar();
  // Activation runs once the event that caused it is over, and never while a
  // modal window is up or the previous activation is still running.
  void ScheduleActivation();
  // The workspace window on App().CurLib, its file watched (librarywatch.cpp).
  void OpenWorkspace();
  void ShowChangedOutside(bool changed);

  std::map<std::string, QAction*> items_;
  std::map<std::string, QToolButton*> buttons_;
  std::map<std::string, QMenu*> menus_;
  std::unique_ptr<TDownFile> downFile_;
  QFileSystemWatcher* libraryWatch_;
  std::function<void()> searchPanelClicked_;  // while the search panel shows a link
  bool reloadPending_ = false;
  bool activationPending_ = false;
  bool activating_ = false;
  bool closed_ = false;
};
