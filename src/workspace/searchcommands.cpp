// The search line of the workspace: names folded once after each change and scanned
// at each keystroke, document text from the library's search index, which a worker
// thread keeps up to date (searchindexer.h) while searches read what it has so far.
// The walk over the records that gathers the names and the index's list of documents
// goes in slices between events (searchwalk.h).
#include <QLineEdit>
#include <QTimer>
#include <chrono>

#include "library/contentindex.h"
#include "library/nameindex.h"
#include "library/search.h"
#include "library/searchwalk.h"
#include "workspace/searchindexer.h"
#include "workspace/searchline.h"
#include "workspace/workspacewindow.h"

namespace {

// More rows than anyone reads; the scan stops there.
constexpr size_t kShownHits = 500;

// The records walked in one event at most, for a keystroke or between other events: a
// small library's walk ends within a keystroke, a large one's results follow.
constexpr std::chrono::milliseconds kWalkSlice{5};

void ShowIndexState(const std::string& text) {
  if (App().MainFrm) App().MainFrm->SetStatusText(MainFrame::kSearchPanel, text);
}

}  // namespace

void TTxtFrm::N_SearchClick() {
  SearchLine->Edit->setFocus(Qt::ShortcutFocusReason);
  SearchLine->Edit->selectAll();
}

void TTxtFrm::SearchFor(const QString& text) {
  SearchLine->Clear();
  searchHits_.clear();
  MTV->setVisible(text.isEmpty());
  if (text.isEmpty() || !GatherSearchNames(kWalkSlice)) return;
  searchHits_ = SearchLibrary(*searchNames_, searcher_.get(), text.toStdString(), kShownHits);
  const QString root = QString::fromStdString(LibraryName());
  for (const SearchHit& hit : searchHits_) {
    const TCodeOb& record = searchNames_->Record(hit.entry);
    QString path = root;
    for (const std::string& folder : searchNames_->FolderPath(hit.entry))
      path += " / " + QString::fromStdString(folder);
    SearchLine->AddResult(ImgTree[NodeImage(record.NodeStyle, record.Text)], QString::fromStdString(record.Mc), path,
                          QString::fromStdString(hit.snippet));
  }
}

void TTxtFrm::SearchChosen(int row) {
  if (row < 0 || static_cast<size_t>(row) >= searchHits_.size() || !searchNames_) return;
  const TCodeOb* record = &searchNames_->Record(searchHits_[row].entry);
  SearchCancelled();
  RebuildTree(record);
}

void TTxtFrm::SearchCancelled() {
  SearchLine->Edit->clear();  // the results go, the tree comes back as it was
  MTV->setFocus(Qt::OtherFocusReason);
}

void TTxtFrm::StartSearchIndex() {
  if (!Lib()) return;
  const std::string folder = SearchIndexFolder(*Lib());
  searcher_ = std::make_unique<ContentSearcher>(folder);
  // Another program holds the application folder: its index is read, not written.
  if (App().ReadOnly) return;
  indexer_ = std::make_unique<SearchIndexer>(folder, CatchUpOptions{});
  connect(indexer_.get(), &SearchIndexer::Progress, this, [](qulonglong done, qulonglong total) {
    ShowIndexState("搜索索引 " + std::to_string(done) + "/" + std::to_string(total));
  });
  connect(indexer_.get(), &SearchIndexer::Done, this, [this](qulonglong skipped) {
    ShowIndexState(skipped ? "搜索索引：" + std::to_string(skipped) + " 个文档无法读取" : "");
    // What was found may now hold more documents.
    if (!SearchLine->Edit->text().isEmpty()) SearchFor(SearchLine->Edit->text());
  });
  searchSlices_->start();
}

void TTxtFrm::StopSearchIndex() {
  searchCatchUp_->stop();
  searchSlices_->stop();
  searchWalk_.reset();
  indexer_.reset();
  searcher_.reset();
  searchNames_.reset();
  searchHits_.clear();
  ShowIndexState("");
}

void TTxtFrm::SearchLibraryChanged() {
  // The names and the results point into the records: they are made again.
  searchNames_.reset();
  searchWalk_.reset();
  searchSlices_->stop();
  if (!SearchLine->Edit->text().isEmpty())
    SearchFor(SearchLine->Edit->text());
  else
    searchCatchUp_->start();
}

bool TTxtFrm::GatherSearchNames(std::chrono::milliseconds budget) {
  if (searchNames_) return true;
  if (!Lib()) return false;
  // Records taken out since the walk began (in a step not yet ended, say) may be gone.
  if (!searchWalk_ || searchWalk_->Spoiled()) searchWalk_ = std::make_unique<SearchWalk>(*Lib());
  const auto end = std::chrono::steady_clock::now() + budget;
  while (!searchWalk_->Step()) {
    if (std::chrono::steady_clock::now() >= end) {
      searchSlices_->start();
      return false;
    }
  }
  searchSlices_->stop();
  searchNames_ = searchWalk_->TakeNames();
  if (indexer_) indexer_->CatchUp(searchWalk_->TakeDocuments());
  searchWalk_.reset();
  return true;
}

void TTxtFrm::SearchWalkSlice() {
  const bool gathering = !searchNames_;
  if (!GatherSearchNames(kWalkSlice) || !gathering) return;
  // The search that waited for the names, in an event of its own: with the walk's last
  // steps it would take longer than an event may at a million nodes.
  QTimer::singleShot(0, this, [this] {
    if (!SearchLine->Edit->text().isEmpty()) SearchFor(SearchLine->Edit->text());
  });
}
