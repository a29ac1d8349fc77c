// One document's history as a list and its buttons, shared by the window
// TVersionsFrm ("历史版本...") and the document pane: a row for each version, the
// newest first (时间, 大小, 来源, 标签), and what can be done with the selected one:
// 打开 a read-only copy of it, 恢复 it as the document's file (what the file holds is
// kept as a version first, so a restore can itself be undone), 另存为..., 标签... and
// 删除版本. In a read-only library the buttons that write into the document folder
// stay disabled.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/versionindex.h"

class Library;
class QPushButton;
class QTreeWidget;
class TCodeOb;

class TVersionsPanel : public QWidget {
  Q_OBJECT
 public:
  // compact: the pane's form, smaller, with the buttons below the list.
  explicit TVersionsPanel(bool compact, QWidget* parent = nullptr);

  QTreeWidget* Versions;
  QPushButton* btnOpen;     // "打开", also a double-click on a row
  QPushButton* btnRestore;  // "恢复"
  QPushButton* btnSaveAs;   // "另存为..."
  QPushButton* btnLabel;    // "标签..."
  QPushButton* btnDelete;   // "删除版本"

  // Shows the history of document, the one the library keeps under its id
  // (VersionedDocument), the newest selected; null shows none. With sweep, the
  // history is first brought up to date with the file, as RefreshList does; without,
  // the file is not read.
  void ShowDocument(Library* lib, const TCodeOb* document, bool sweep = false);
  // Brings the history up to date with the document's file (as a sweep does), so
  // that the newest row is what the file holds now, and lists it; the version
  // selected before stays selected, else the newest.
  void RefreshList();
  // The document shown, 0 when none.
  int32_t DocumentId() const { return lib_ ? id_ : 0; }

  void btnOpenClick();
  void btnRestoreClick();
  void btnSaveAsClick();
  void btnLabelClick();
  void btnDeleteClick();

 private:
  // Lists the history, the version k selected when it is there.
  void List(int32_t k);
  // The version of the selected row, null when none.
  const Version* Selected() const;
  void UpdateButtons();
  // The version's content, checked; nothing, having said why, when it cannot be read.
  std::optional<std::string> ReadVersion(const Version& version) const;
  // "「合同」2026-01-02 09:30:00 的版本", as the questions name a version.
  std::string Named(const Version& version) const;

  Library* lib_ = nullptr;
  int32_t id_ = 0;
  std::string name_;
  std::string file_;  // the document's file
  std::vector<Version> versions_;
  // The content of the file as the list was made, when its newest row holds it.
  std::string presentSha256_;
};
