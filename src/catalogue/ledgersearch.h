// The ledger's search over every library of the catalogue ("搜索所有信息库",
// Ctrl+Shift+F): the line, the results in place of the library list while it holds
// text, each row naming its library, and a line telling what was found and how many
// libraries with a password were passed over. The libraries are searched on a thread
// of the search's own (library/librariessearch.h), each library's rows shown as soon
// as it is done; a new query cuts the one under way short. A library with a password
// is searched only when it was opened in this run (AppState::OpenedPasswords).
#pragma once

#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "library/librariessearch.h"

class QLabel;
class QLineEdit;
class QTimer;
class QTreeWidget;

class TLedgerSearch : public QWidget {
  Q_OBJECT
 public:
  explicit TLedgerSearch(QWidget* parent = nullptr);
  ~TLedgerSearch() override;

  QLineEdit* SearchAll;        // "搜索所有信息库"
  QTreeWidget* SearchResults;  // "搜索结果": 名称, 信息库, 位置, 内容
  QLabel* lblSearchAll;        // what was found, and what was passed over

  // The cursor goes into the line, its text selected.
  void Focus();
  // Searches for what the line holds now, without waiting for the typing to pause.
  void SearchNow();
  // Whether a search is under way.
  bool Searching() const { return searching_; }

 signals:
  // The results take the library list's place while the line holds text.
  void ResultsShown(bool shown);
  // Enter or a double-click on a result.
  void Chosen(const std::string& library, const FoundNode& found);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Job {
    quint64 ticket = 0;
    SearchQuery query;
    std::vector<LibraryToSearch> libraries;
  };
  void Run();
  // On the window's thread: a library's results, or the end of a search.
  void Arrived(quint64 ticket, LibraryResults results);
  void Ended(quint64 ticket);
  void ChooseRow();
  void ShowCounts();

  QTimer* pause_;
  std::unique_ptr<LibrariesSearch> search_;
  std::vector<std::pair<std::string, FoundNode>> rows_;  // each row's library and node
  quint64 ticket_ = 0;
  bool searching_ = false;
  int locked_ = 0;
  size_t found_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Job> next_;
  bool quit_ = false;
  std::atomic<bool> cancel_{false};
  std::thread thread_;
};
