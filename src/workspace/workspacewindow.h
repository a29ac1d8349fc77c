// The library workspace: the window TTxtFrm that shows the open library as a tree
// (MTV), the document location line above it and, on the right, the pane of the
// selected node (documentpane.h) or, while one is open, the secondary library
// (TvMB), and carries every command on folders and documents. The rules of the
// commands live in the library core (library/); each handler asks what must be
// asked, calls the core and shows the record it answered. The tree follows every
// change of the records by itself (treefollower.h).
//
// Where the members are defined:
//   workspacewindow.cpp  layout, FormCreate/FormClose, selection, hints,
//                        expansion commands, the WorkspaceWindow interface
//   commandtable.cpp     the command table, the menus built from it, Item,
//                        TriggerItem and the items' enabled state
//   buildtree.cpp        BuildTree, AddTreeNodes, AddRecordNode, BindNode,
//                        PlaceOntoNode, RebuildTree, ShowReplacedRecords and
//                        ShowRecord
//   treefollower.cpp     TreeFollower, which keeps MTV in step with the records
//   nodecommands.cpp     folder and document commands, LaunchDocument, CheckDocFile,
//                        DeleteNode, moves
//   copypaste.cpp        N_CopyClick, N_PasteClick
//   dragdrop.cpp         MTVDragOver, MTVDragDrop, dropped files
//   secondarypane.cpp    N_OpenFSClick, N_CloseFSClick, TvMBDblClick, DropFromSecondary
//                        (the picker TFsGcFrm is in fspicker.h)
//   backuptimer.cpp      LoadConfig, TimerBakTimer (timed backup and settings)
//   export.cpp           N_ExpNowDocClick, N_ExpFolderClick, N_ExpAllClick
//   batchimport.cpp      N_BatchImpClick
//   undoredo.cpp         N_UndoClick, N_RedoClick, ShowHistory
//   recyclebinwindow.cpp N_RecycleBinClick (the window is TRecycleBinFrm, shell/binwindow.h)
//   checkwindow.cpp      N_CheckLibraryClick and its window TCheckFrm (checkwindow.h)
//   versionswindow.cpp   N_VersionsClick and its window TVersionsFrm (versionswindow.h)
//   libraryhistorywindow.cpp N_LibraryHistoryClick and its window TLibraryHistoryFrm
//                        (libraryhistorywindow.h)
//   syncconflictswindow.cpp N_SyncConflictsClick, LookForConflicts, MergeLibraryCopy
//                        and the window TSyncConflictsFrm (syncconflictswindow.h)
//   versionwatcher.cpp   the open library's version history kept up to date:
//                        VersionWatcher (versionwatcher.h)
//   workspacesearch.cpp  the search line's results and the search index kept up to
//                        date in the background: WorkspaceSearch (workspacesearch.h)
#pragma once

#include <QIcon>
#include <QWidget>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/library.h"
#include "library/placement.h"
#include "shell/appstate.h"
#include "store/records.h"
#include "workspace/treeimages.h"
#include "workspace/treeview.h"

class QAction;
class QKeyEvent;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class TDocumentPane;
class QTimer;
class TSearchLine;
class TreeFollower;
class VersionWatcher;
class WorkspaceSearch;

// Whether the workspace item runs a command that changes the library: such items
// stay disabled while the library is read-only.
bool ChangesLibrary(const std::string& itemName);

class TTxtFrm : public QWidget, public WorkspaceWindow {
  Q_OBJECT
 public:
  // Shows lib (null: the root alone), which App().CurLib owns; the window's close
  // saves and releases it.
  explicit TTxtFrm(Library* lib, QWidget* parent = nullptr);
  ~TTxtFrm() override;

  // WorkspaceWindow
  bool TriggerItem(const std::string& itemName) override;
  bool IsItemEnabled(const std::string& itemName) const override;
  void LoadConfig() override;  // backuptimer.cpp
  void BringToFront() override;
  void CloseWorkspace() override;
  void DestroyWithoutClose() override;
  void ShowReadOnlyLibrary() override;

  // The command item (or submenu) of that object name, or null (commandtable.cpp).
  QAction* Item(const std::string& itemName) const;

  // A file synchroniser's conflict copies (syncconflictswindow.cpp). Takes in the
  // open library's copies of documents and of its history's index, and tells in the
  // status bar, once for each new set, what copies are there.
  void LookForConflicts();
  // Asks with the plan of merging that copy of the library file into the library, and
  // merges it (one step of the undo history), keeps it out, or leaves it for later.
  void MergeLibraryCopy(const std::string& copyFile);

  // The library shown, null when none (or once the window has closed).
  Library* Lib() const { return lib_; }
  // Name of the library shown, empty when none.
  std::string LibraryName() const;
  // Whether the library shown is read-only: nothing changes it, nothing writes it.
  bool ReadOnlyLibrary() const { return lib_ && lib_->ReadOnly(); }
  // "IsDelOrgNode" of the settings: 1 makes a drag in the tree a move.
  int DelOrgMode() const { return delOrgMode_; }

  // The secondary library shown in TvMB, only read; null when none is open.
  const Library* SecondaryLibrary() const { return FsLib.get(); }
  // Shows lib in TvMB in place of the secondary library shown before (none for null),
  // which is released.
  void ShowSecondaryLibrary(std::unique_ptr<Library> lib);

  // Rebuilds MTV from the open library, as when it opens (or after records changed
  // outside the core). Folders open before stay open; the record select (else the
  // node selected before) is shown and selected. The tree follows every change of
  // the records by itself (treefollower.h).
  void RebuildTree(const TVrOb* select = nullptr);
  // Selects the node of the record a command was about, every folder above it
  // opened, and shows it in the location line; null shows the node selected. The
  // node, null when there is none.
  TMyTreeNode* ShowRecord(const TVrOb* record);
  // The record a node shows (null for the root bound to a catalogue entry).
  static TCodeOb* NodeRecord(const TMyTreeNode* node);
  static bool IsDocumentNode(const TMyTreeNode* node);
  // The document file of a node of lib's tree; empty for a folder or without lib.
  static std::string DocumentFileOf(const Library* lib, const TMyTreeNode& node);
  // The pictures of both trees (treeimages.h).
  TreeImages& Images() { return ImgTree; }

  // Opens the selected document in its program (nodecommands.cpp).
  bool LaunchDocument();
  // The timed backup's tick (backuptimer.cpp).
  void TimerBakTimer();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // The command table names the handlers below (commandtable.cpp); the follower
  // makes and binds nodes as the window's own building does (treefollower.h).
  friend struct CommandTable;
  friend class TreeFollower;

  // Tree building (buildtree.cpp).
  void BuildTree(tvrlist* list, TMyTreeView* tree, const std::string& caption);
  // Adds a node for each of the first count records of the list (all for -1); the
  // records' own children are added when first needed (treenodes.h).
  void AddTreeNodes(tvrlist* list, TMyTreeNode* parent, TMyTreeView* tree, int count = -1);
  // A new child of parent at row showing the record: text, Id, pictures, bindings;
  // a record of another class shows as a plain folder without children.
  TMyTreeNode* AddRecordNode(TMyTreeView* tree, TMyTreeNode* parent, int row, TVrOb& ob);
  // Binds a node to a record: Id and pictures by its kind and its file's
  // extension, ChildList (its children deferred), CodeOb.
  void BindNode(TMyTreeNode& node, TCodeOb& record);
  // Where something put onto a node goes (library/placement.h), the root standing
  // for the top level; none for a node the core cannot fill.
  std::optional<Place> PlaceOntoNode(TMyTreeNode* node, OntoDocument rule) const;
  // The library's records were replaced (Library::ReplaceRecords), and the ones the
  // nodes and the search's names point into are gone: the tree is built anew, its
  // root selected, and the names gathered again. Called before anything looks at the
  // tree or the search.
  void ShowReplacedRecords();
  // The list that holds a node's record: its parent's child list.
  tvrlist* ParentList(const TMyTreeNode* node) const;
  // The selected node of MTV, or null.
  TMyTreeNode* SelectedNode() const { return MTV->Selected(); }
  // The record of a folder node as the core takes it, null for the root (the
  // library's own list); false when the node is no folder the core can fill.
  bool FolderOf(TMyTreeNode* folder, TCodeOb*& record) const;

  // Event handlers (workspacewindow.cpp).
  void FormCreate();
  void FormClose();
  void MTVChange(TMyTreeNode* node);
  void MTVDblClick();
  // F2 renames, Delete deletes, Enter opens a document, Ctrl+C and Ctrl+V copy and
  // paste: each as its menu item, so a disabled item stays disabled.
  bool MTVKeyPress(const QKeyEvent& event);
  void SplitterMoved(int pos);
  // The tree's share of the width: the user's own, else a third.
  void PlaceSplitter();
  // The pane shows the node: a document, a folder or the root.
  void ShowPane(TMyTreeNode* node);
  void AppHint(const std::string& hint);
  void N_FullExpandClick();
  void N_FullCollapseClick();
  void pm_OneLevelClick();

  // Folder and document commands (nodecommands.cpp).
  void N_AddNodeClick();
  void N_InsertNodeClick();
  void N_AddTxtClick();
  void N_InsertDocClick();
  void N_NewBlankWordClick();
  void N_NewBlankXLSClick();
  void N_InsBlankWordClick();
  void N_InsBlankExcelClick();
  void N_EditNameClick();
  void N_ModiDocClick();
  void N_DleNodeClick();
  void N_MoveUpClick();
  void N_MoveDownClick();
  // Imports a file as the last document of the folder a node stands for, a document
  // standing for its folder ("导入文档(新增)").
  void ImportOnto(TMyTreeNode* node, const std::string& file);
  bool CheckDocFile(TMyTreeNode* node);
  // Asks, then removes the node with its records and files.
  void DeleteNode(TMyTreeNode* node);

  // Copy and paste (copypaste.cpp).
  void N_CopyClick();
  void N_PasteClick();

  // Drops onto MTV (dragdrop.cpp).
  bool MTVDragOver(TMyTreeView* source, int x, int y);
  void MTVDragDrop(TMyTreeView* source, int x, int y);
  void MTVDropFiles(const std::vector<std::string>& files, int x, int y);

  // Secondary library (secondarypane.cpp).
  void N_OpenFSClick();
  void N_CloseFSClick();
  void TvMBDblClick();
  // MTVDragDrop of a node dragged from TvMB: a copy with new ids and files.
  void DropFromSecondary(int x, int y);

  // Export and batch import (export.cpp, batchimport.cpp).
  void N_ExpNowDocClick();
  void N_ExpFolderClick();
  void N_ExpAllClick();
  void N_BatchImpClick();
  // Imports the files chosen in the batch import window into the selected folder.
  void ImportBatchFrom(const std::string& folder, const std::vector<std::string>& names);

  // Undo and redo (undoredo.cpp): each shows the record the step was about.
  void N_UndoClick();
  void N_RedoClick();
  // The recycle bin window (recyclebinwindow.cpp).
  void N_RecycleBinClick();
  // The check of the open library and its repair (checkwindow.cpp).
  void N_CheckLibraryClick();
  // The selected document's history in its window (versionswindow.cpp).
  void N_VersionsClick();
  // The library's saved moments in their window (libraryhistorywindow.cpp).
  void N_LibraryHistoryClick();
  // 关闭信息库: unsaved changes are saved or dropped as the user answers first.
  void N_CloseLibraryClick();
  // 同步冲突...: the synchroniser's conflict copies in their window
  // (syncconflictswindow.cpp).
  void N_SyncConflictsClick();
  // Search: the search line takes the focus.
  void N_SearchClick();

  // Commands (commandtable.cpp): the context menus PmTxt of MTV and pmFs of TvMB and
  // every item, laid out from the command table.
  void CreateMenus();
  // Each item as it stands when a library opens.
  void EnableItemsAtOpen();
  void SetItemEnabled(const std::string& itemName, bool enabled);
  void NewBlankDocument(TDocType kind);
  void InsertBlankDocument(TDocType kind);
  void MoveSelected(int step);
  // The node of a record, made when it is not yet (a walk down from the root).
  TMyTreeNode* NodeShowing(const TVrOb* record);
  void ShowLocation(const std::string& text);
  // The title shows whether the library differs from its file, or is read-only.
  void ShowModified(bool modified);
  // The undo and redo items name their steps, enabled only when there is one.
  void ShowHistory();
  void SetItemCaption(const std::string& itemName, const std::string& caption);
  // The library stops telling this window of its changes.
  void ForgetLibrary();
  // Nothing is captured once the library is released.
  void StopVersionWatcher();

  // Controls (the others are reached by their object names).
  QWidget* Panel1;
  QPlainTextEdit* Memo;  // the document location line, "Memo"
  QWidget* Panel3;
  TSearchLine* SearchLine;    // above MTV, "SearchLine"; its results take the tree's place
  QSplitter* Splitter;        // "Splitter"
  TMyTreeView* MTV;           // the library's tree, "MTV"
  QStackedWidget* RightPane;  // "RightPane": DocPane, or TvMB while a secondary library is open
  TDocumentPane* DocPane;     // "DocumentPane"
  TMyTreeView* TvMB;          // the secondary library's tree, "TvMB"
  QTimer* TimerBak;           // "TimerBak", the timed backup
  QMenu* PmTxt;
  QMenu* pmFs;
  std::map<std::string, QAction*> items_;
  TreeImages ImgTree;

  Library* lib_;
  // The secondary library shown in TvMB, only read; null when none is open.
  std::unique_ptr<Library> FsLib;
  int delOrgMode_ = 1;
  // The placeholder record the root of a tree is bound to, made anew at each build.
  std::map<TMyTreeView*, std::unique_ptr<TCodeOb>> rootRecords_;
  // Keeps MTV in step with the library's records while the window shows it.
  std::unique_ptr<TreeFollower> follower_;
  bool closed_ = false;
  std::set<std::string> toldConflicts_;  // the conflict copies last told
  // The user dragged the splitter: the tree's width is kept for the next window.
  bool splitterMoved_ = false;
  // The timed backup's file as it last saw it (library/backup.h).
  FileStamp backupSeen_;

  // The search line's results and the search index (workspacesearch.h).
  std::unique_ptr<WorkspaceSearch> search_;
  // Captures versions of the documents changed from outside, "VersionWatcher"
  // (versionwatcher.h); null without a library.
  VersionWatcher* versions_ = nullptr;
};
