// The search line of the workspace: names folded once after each change and scanned
// at each keystroke, document text from the library's search index, which a worker
// thread keeps up to date (searchindexer.h) while searches read what it has so far.
#include <QLineEdit>
#include <QTimer>

#include "library/contentindex.h"
#include "library/nameindex.h"
#include "library/search.h"
#include "workspace/searchindexer.h"
#include "workspace/searchline.h"
#include "workspace/workspacewindow.h"

namespace {

// More rows than anyone reads; the scan stops there.
constexpr size_t kShownHits = 500;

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
  if (text.isEmpty() || !Lib()) return;
  if (!searchNames_) searchNames_ = std::make_unique<NameIndex>(Lib()->Records());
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
  CatchUpSearchIndex();
}

void TTxtFrm::StopSearchIndex() {
  searchCatchUp_->stop();
  indexer_.reset();
  searcher_.reset();
  searchNames_.reset();
  searchHits_.clear();
  ShowIndexState("");
}

void TTxtFrm::SearchLibraryChanged() {
  // The results point into the records: they are made again from the new ones.
  searchNames_.reset();
  if (!SearchLine->Edit->text().isEmpty()) SearchFor(SearchLine->Edit->text());
  if (indexer_) searchCatchUp_->start();
}

void TTxtFrm::CatchUpSearchIndex() {
  if (indexer_ && Lib()) indexer_->CatchUp(ListDocuments(*Lib()));
}
