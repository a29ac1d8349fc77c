// The search of the workspace: names folded once after each change and scanned
// at each keystroke, document text from the library's search index, which a worker
// thread keeps up to date (searchindexer.h) while searches read what it has so far.
// The walk over the records that gathers the names and the index's list of documents
// goes in slices between events (searchwalk.h).
#include <QIcon>
#include <QLineEdit>
#include <QTimer>

#include "library/contentindex.h"
#include "library/nameindex.h"
#include "library/search.h"
#include "library/searchwalk.h"
#include "shell/appstate.h"
#include "workspace/searchindexer.h"
#include "workspace/searchline.h"
#include "workspace/snippetdelegate.h"
#include "workspace/unreadablewindow.h"
#include "workspace/workspacesearch.h"

namespace {

// More rows than anyone reads; the scan stops there.
constexpr size_t kShownHits = 500;

// The records walked in one event at most, for a keystroke or between other events: a
// small library's walk ends within a keystroke, a large one's results follow.
constexpr std::chrono::milliseconds kWalkSlice{5};

void ShowIndexState(const std::string& text) {
  if (App().MainFrm) App().MainFrm->SetStatusText(MainFrame::kSearchPanel, text);
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The snippet's pieces: the core tells where the hit stands in bytes.
SnippetText SnippetPieces(const Snippet& snippet) {
  const std::string& text = snippet.text;
  return {Text(text.substr(0, snippet.hit)), Text(text.substr(snippet.hit, snippet.hitLength)),
          Text(text.substr(snippet.hit + snippet.hitLength))};
}

// What the list says of a search besides its rows; empty when the rows say it all.
QString Notice(const SearchResult& result, const QString& typed) {
  const QString notFound = "没有找到「" + typed + "」";
  // Said after the names found, or after saying that nothing was.
  const auto namesOnly = [&](const QString& why) {
    return (result.hits.empty() ? notFound + "：" : QString()) + why + "，只找了名称";
  };
  switch (result.outcome) {
    case SearchResult::NothingSought:
      return "请输入要找的字或词";
    case SearchResult::OnlyExcluded:
      return "只有排除的词，请再加一个要找的词";
    case SearchResult::NamesOnly:
      return namesOnly("内容里不找标点和符号");
    case SearchResult::IndexUnreadable:
      return namesOnly("搜索索引现在无法读取");
    case SearchResult::Searched:
      break;
  }
  return result.hits.empty() ? notFound : QString();
}

void ShowOcrState(const std::string& text) {
  if (App().MainFrm) App().MainFrm->SetStatusText(MainFrame::kOcrPanel, text);
}

}  // namespace

WorkspaceSearch::WorkspaceSearch(Library* lib, TSearchLine* line, Picture picture, QObject* window)
    : QObject(window), lib_(lib), line_(line), picture_(std::move(picture)) {
  searchCatchUp_ = new QTimer(this);
  searchCatchUp_->setObjectName("SearchCatchUp");
  searchCatchUp_->setSingleShot(true);
  searchCatchUp_->setInterval(300);
  searchSlices_ = new QTimer(this);
  searchSlices_->setObjectName("SearchSlices");
  connect(searchSlices_, &QTimer::timeout, this, &WorkspaceSearch::SearchWalkSlice);
  connect(searchCatchUp_, &QTimer::timeout, this, [this] {
    if (!searchNames_) searchSlices_->start();
  });
  connect(line_, &TSearchLine::TextChanged, this, &WorkspaceSearch::SearchFor);
  connect(line_, &TSearchLine::Chosen, this, &WorkspaceSearch::SearchChosen);
  connect(line_, &TSearchLine::Cancelled, this, &WorkspaceSearch::SearchCancelled);
}

WorkspaceSearch::~WorkspaceSearch() = default;

void WorkspaceSearch::Focus() {
  line_->Edit->setFocus(Qt::ShortcutFocusReason);
  line_->Edit->selectAll();
}

void WorkspaceSearch::SearchFor(const QString& text) {
  line_->Clear();
  searchHits_.clear();
  emit TreeShown(text.isEmpty());
  if (text.isEmpty() || !GatherSearchNames(kWalkSlice)) return;
  SearchResult result = SearchLibrary(*searchNames_, searcher_.get(), ParseQuery(text.toStdString()), kShownHits);
  const QString notice = Notice(result, text);
  searchHits_ = std::move(result.hits);
  const QString root = Text(lib_->Name());
  for (const SearchHit& hit : searchHits_) {
    const TCodeOb& record = searchNames_->Record(hit.entry);
    QString path = root;
    for (const std::string& folder : searchNames_->FolderPath(hit.entry)) path += " / " + Text(folder);
    line_->AddResult(picture_(record), Text(record.Mc), path, SnippetPieces(hit.snippet));
  }
  if (!notice.isEmpty()) line_->AddNotice(notice);
}

void WorkspaceSearch::SearchAgain() {
  if (!line_->Edit->text().isEmpty()) SearchFor(line_->Edit->text());
}

void WorkspaceSearch::SearchChosen(int row) {
  if (row < 0 || static_cast<size_t>(row) >= searchHits_.size() || !searchNames_) return;
  const TCodeOb* record = &searchNames_->Record(searchHits_[row].entry);
  SearchCancelled();
  emit Chosen(record);
}

void WorkspaceSearch::SearchCancelled() {
  line_->Edit->clear();  // the results go, the tree comes back as it was
  emit Cancelled();
}

void WorkspaceSearch::Start(bool ocr) {
  if (!lib_) return;
  const std::string folder = SearchIndexFolder(*lib_);
  searcher_ = std::make_unique<ContentSearcher>(folder);
  // Another program holds the application folder: its index is read, not written.
  if (App().ReadOnly) return;
  CatchUpOptions options;
  options.ocr = ocr_ = ocr;
  indexer_ = std::make_unique<SearchIndexer>(folder, std::move(options));
  connect(indexer_.get(), &SearchIndexer::Progress, this, [](qulonglong done, qulonglong total) {
    ShowIndexState("搜索索引 " + std::to_string(done) + "/" + std::to_string(total));
  });
  connect(indexer_.get(), &SearchIndexer::OcrProgress, this, [](qulonglong done, qulonglong total) {
    ShowOcrState(done < total ? "识别文字 " + std::to_string(done) + "/" + std::to_string(total) : "");
  });
  connect(indexer_.get(), &SearchIndexer::Done, this, &WorkspaceSearch::IndexDone);
  searchSlices_->start();
}

void WorkspaceSearch::SetOcr(bool on) {
  if (!indexer_ || on == ocr_) return;
  indexer_->SetOcr(ocr_ = on);
  LibraryChanged();
}

void WorkspaceSearch::IndexDone(const std::vector<UnreadableFile>& unreadable) {
  unreadable_ = unreadable;
  ShowOcrState("");
  if (unreadable_.empty())
    ShowIndexState("");
  else if (App().MainFrm)
    App().MainFrm->SetStatusLink(MainFrame::kSearchPanel,
                                 "搜索索引：" + std::to_string(unreadable_.size()) + " 个文档无法读取",
                                 [this] { ShowUnreadable(unreadable_, line_->window()); });
  // What was found may now hold more documents.
  SearchAgain();
}

void WorkspaceSearch::Stop() {
  searchCatchUp_->stop();
  searchSlices_->stop();
  searchWalk_.reset();
  indexer_.reset();
  searcher_.reset();
  searchNames_.reset();
  searchHits_.clear();
  unreadable_.clear();
  lib_ = nullptr;
  ShowIndexState("");
  ShowOcrState("");
}

void WorkspaceSearch::LibraryChanged() {
  // The names and the results point into the records: they are made again.
  searchNames_.reset();
  searchWalk_.reset();
  searchSlices_->stop();
  if (!line_->Edit->text().isEmpty())
    SearchFor(line_->Edit->text());
  else
    searchCatchUp_->start();
}

bool WorkspaceSearch::GatherSearchNames(std::chrono::milliseconds budget) {
  if (searchNames_) return true;
  if (!lib_) return false;
  // Records taken out since the walk began (in a step not yet ended, say) may be gone.
  if (!searchWalk_ || searchWalk_->Spoiled()) searchWalk_ = std::make_unique<SearchWalk>(*lib_);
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

void WorkspaceSearch::SearchWalkSlice() {
  const bool gathering = !searchNames_;
  if (!GatherSearchNames(kWalkSlice) || !gathering) return;
  // The search that waited for the names, in an event of its own: with the walk's last
  // steps it would take longer than an event may at a million nodes.
  QTimer::singleShot(0, this, [this] { SearchAgain(); });
}

#include "moc_workspacesearch.cpp"
