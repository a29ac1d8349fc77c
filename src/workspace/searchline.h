// The search line above the library tree: a line to type in and, while it holds
// text, the list of what was found in the tree's place. The line knows nothing of
// the library: the workspace window fills the list as the text changes.
//   Enter (in the line or the list) or a double-click chooses a row (the current one,
//   else the first); Esc cancels; Down goes from the line into the list. A notice
//   (nothing found, say) follows the rows and is never chosen.
#pragma once

#include <QWidget>

class QIcon;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
struct SnippetText;

class TSearchLine : public QWidget {
  Q_OBJECT
 public:
  explicit TSearchLine(QWidget* parent = nullptr);

  QLineEdit* Edit;
  QTreeWidget* Results;  // columns: name, folder path, text around the hit

  void Clear();
  // snippet: the text around a content hit, empty for a name's.
  void AddResult(const QIcon& icon, const QString& name, const QString& path, const SnippetText& snippet);
  // A row across the list that tells something of the search, after the results.
  void AddNotice(const QString& text);
  int ResultCount() const { return results_; }  // the rows that may be chosen

 signals:
  void TextChanged(const QString& text);
  void Chosen(int row);
  void Cancelled();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The row of the item, else the first, when it is a result.
  void Choose(QTreeWidgetItem* item);
  int results_ = 0;
};
