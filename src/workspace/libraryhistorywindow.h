// The history of the open library in its window TLibraryHistoryFrm ("信息库历史..."):
// a row for each saved moment of the library (the versions of its file, id 0), the
// newest first (时间, 大小, 标签), and what can be done with the selected one
// (library/librarymoment.h): 还原到此时 puts the library back as it was then, the
// present kept in the history first, so that a restore is undone from this window
// too; 另存为新信息库 writes the moment as a new library listed at the top of the
// catalogue, the open library untouched. A read-only library cannot be restored; with
// the application folder held by another program nothing new is made either.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "library/versionindex.h"

class Library;
class QPushButton;
class QTreeWidget;

class TLibraryHistoryFrm : public QDialog {
  Q_OBJECT
 public:
  // replaced is called as soon as a restore has put other records in place of the
  // library's (Library::ReplaceRecords), before anything else: whatever pointed into
  // the old records must let go of them.
  TLibraryHistoryFrm(Library& lib, std::function<void()> replaced, QWidget* parent = nullptr);

  QTreeWidget* Moments;
  QPushButton* btnRestore;    // "还原到此时"
  QPushButton* btnSaveAsNew;  // "另存为新信息库"
  QPushButton* btnClose;      // "关闭"

  // Lists the moments; the one selected before stays selected, else the newest.
  void RefreshList();
  void btnRestoreClick();
  void btnSaveAsNewClick();

 private:
  // The moment of the selected row, null when none.
  const Version* Selected() const;
  void UpdateButtons();

  Library& lib_;
  std::function<void()> replaced_;
  std::vector<Version> moments_;
};
