// The search line above the library tree: a line to type in and, while it holds
// text, the list of what was found in the tree's place. The line knows nothing of
// the library: the workspace window fills the list as the text changes.
//   Enter (in the line or the list) or a double-click chooses a row (the current one,
//   else the first); Esc cancels; Down goes from the line into the list.
#pragma once

#include <QWidget>

class QIcon;
class QLineEdit;
class QTreeWidget;

class TSearchLine : public QWidget {
  Q_OBJECT
 public:
  explicit TSearchLine(QWidget* parent = nullptr);

  QLineEdit* Edit;
  QTreeWidget* Results;  // columns: name, folder path, text around the hit

  void Clear();
  void AddResult(const QIcon& icon, const QString& name, const QString& path, const QString& snippet);
  int ResultCount() const;

 signals:
  void TextChanged(const QString& text);
  void Chosen(int row);
  void Cancelled();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Choose();
};
