// The search of the workspace: the search line's results, the walk that gathers the
// names and the index's list of documents between events, the content searcher and the
// worker thread that keeps the library's search index up to date. It reads the library,
// never changes it, and tells the window what to show through its signals.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class ContentSearcher;
class Library;
class NameIndex;
class QIcon;
class QString;
class QTimer;
class SearchIndexer;
class SearchWalk;
class TCodeOb;
class TSearchLine;
struct SearchHit;
struct UnreadableFile;

class WorkspaceSearch : public QObject {
  Q_OBJECT
 public:
  // The picture of a found record, as the tree shows it.
  using Picture = std::function<QIcon(const TCodeOb&)>;
  // Searches lib (null: nothing is found) through the line, which it fills; a child of
  // the window, so that its timers are found among the window's.
  WorkspaceSearch(Library* lib, TSearchLine* line, Picture picture, QObject* window);
  ~WorkspaceSearch() override;

  // The cursor goes into the line, its text selected.
  void Focus();
  // Opens the index and starts its catch-up and the first walk; scans are read by
  // OCR when ocr is set.
  void Start(bool ocr);
  // Switches the reading of scans by OCR on or off; the documents are gathered again,
  // so that scans not read yet are read.
  void SetOcr(bool on);
  // Stops at once, killing a running filter, and forgets the library (the window closes).
  void Stop();
  // The library changed: its names and documents are gathered again, at once when the
  // line holds a search, else shortly after (a burst of changes makes one walk).
  void LibraryChanged();

 signals:
  // The results take the tree's place while the line holds text.
  void TreeShown(bool shown);
  // Esc: the results go and the tree comes back as it was.
  void Cancelled();
  // Enter or a double-click: the tree shows the record, selected.
  void Chosen(const TCodeOb* record);

 private:
  void SearchFor(const QString& text);
  void SearchChosen(int row);
  void SearchCancelled();
  // Searches again for what the line holds, if anything.
  void SearchAgain();
  // The index's pass ended: the documents it could not read are told, a click away.
  void IndexDone(const std::vector<UnreadableFile>& unreadable);
  // Walks the records for at most `budget`: true once the names are ready, when the
  // index has been handed the documents too. A walk not done goes on between events.
  bool GatherSearchNames(std::chrono::milliseconds budget);
  void SearchWalkSlice();

  Library* lib_;
  TSearchLine* line_;
  Picture picture_;
  std::unique_ptr<NameIndex> searchNames_;  // ready to search; none while gathering
  std::unique_ptr<SearchWalk> searchWalk_;  // the gathering under way
  std::unique_ptr<ContentSearcher> searcher_;
  std::unique_ptr<SearchIndexer> indexer_;
  std::vector<SearchHit> searchHits_;       // one a row of the results
  std::vector<UnreadableFile> unreadable_;  // by the index's last pass
  QTimer* searchCatchUp_;                   // a change's walk begins when it fires
  QTimer* searchSlices_;                    // a slice of the walk each time it fires
  bool ocr_ = false;
};
