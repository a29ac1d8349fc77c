// The documents whose text the search index could not read, in their window
// TUnreadableFrm, opened from the status bar's search panel: each file by its name in
// the document folder (its path on hovering) with why.
#pragma once

#include <QDialog>
#include <vector>

#include "library/contentindex.h"

class QPushButton;
class QTreeWidget;

class TUnreadableFrm : public QDialog {
  Q_OBJECT
 public:
  explicit TUnreadableFrm(const std::vector<UnreadableFile>& files, QWidget* parent = nullptr);

  QTreeWidget* Files;     // columns: file, reason
  QPushButton* btnClose;  // "关闭"
};

// Shows the window modally through the prompts seam.
void ShowUnreadable(const std::vector<UnreadableFile>& files, QWidget* parent);
