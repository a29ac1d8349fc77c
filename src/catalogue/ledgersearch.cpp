/*
 * Searches every library in the catalogue from one line, on a worker thread, and shows the results
 * in place of the library list. Typing starts a short single-shot timer. When it fires, SearchNow
 * builds a job, hands it to the thread through next_ under mutex_, and raises cancel_. The thread
 * runs the search and posts each library's results, and then the end, back to the window's thread,
 * where a ticket comparison drops anything from an older query. rows_ is kept in the same order as
 * the tree's items, so a chosen item's position finds its library and node.
 */
#include "catalogue/ledgersearch.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "shell/appstate.h"

namespace {

// Rows of one library at most: more would be no help to the eye.
constexpr size_t kRowsPerLibrary = 200;
// Typing that pauses this long searches.
constexpr int kPauseMs = 150;

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Names are joined with " / " and no separator comes before the first, so {"A", "B"} gives "A / B"
// and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : " / ") + name;
  return joined;
}

}  // namespace

TLedgerSearch::TLedgerSearch(QWidget* parent)
    : QWidget(parent), pause_(new QTimer(this)), search_(std::make_unique<LibrariesSearch>(DataDir())) {
  SearchAll = new QLineEdit(this);
  SearchAll->setObjectName("SearchAll");
  SearchAll->setPlaceholderText("搜索所有信息库");
  SearchAll->setAccessibleName("搜索所有信息库");
  // The line's Escape, Down and Enter keys are handled in eventFilter.
  SearchAll->installEventFilter(this);
  lblSearchAll = new QLabel(this);
  lblSearchAll->setObjectName("lblSearchAll");
  lblSearchAll->hide();
  SearchResults = new QTreeWidget(this);
  SearchResults->setObjectName("SearchResults");
  SearchResults->setAccessibleName("搜索结果");
  SearchResults->setRootIsDecorated(false);
  SearchResults->setUniformRowHeights(true);
  SearchResults->setHeaderLabels({"名称", "信息库", "位置", "内容"});
  SearchResults->header()->setStretchLastSection(true);
  SearchResults->installEventFilter(this);
  SearchResults->hide();
  connect(SearchResults, &QTreeWidget::itemDoubleClicked, this, [this] { ChooseRow(); });

  pause_->setSingleShot(true);
  pause_->setInterval(kPauseMs);
  connect(pause_, &QTimer::timeout, this, &TLedgerSearch::SearchNow);
  // Text made only of blanks counts as empty: the results are hidden, and anything still under way
  // is dropped.
  connect(SearchAll, &QLineEdit::textChanged, this, [this](const QString& text) {
    const bool shown = !text.trimmed().isEmpty();
    SearchResults->setVisible(shown);
    lblSearchAll->setVisible(shown);
    emit ResultsShown(shown);
    // Each change restarts the timer, so only a pause of kPauseMs in the typing starts a search.
    if (shown) return pause_->start();
    pause_->stop();
    ++ticket_;  // what is still on its way is for nothing shown
    cancel_ = true;
    SearchResults->clear();
    rows_.clear();
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(SearchAll);
  layout->addWidget(lblSearchAll);
  layout->addWidget(SearchResults, 1);
  // The thread is started last, after every member it reads has been made.
  thread_ = std::thread([this] { Run(); });
}

// quit_ is set under the lock, so the waiting thread cannot miss it. cancel_ also stops a search
// under way, and join waits for the thread before any member it uses is destroyed.
TLedgerSearch::~TLedgerSearch() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  cancel_ = true;
  wake_.notify_all();
  thread_.join();
}

void TLedgerSearch::Focus() {
  SearchAll->setFocus(Qt::ShortcutFocusReason);
  SearchAll->selectAll();
}

void TLedgerSearch::SearchNow() {
  pause_->stop();
  const SearchQuery query = ParseQuery(SearchAll->text().trimmed().toStdString());
  // A query that parses to nothing starts nothing and leaves the current results as they are.
  if (query.Empty()) return;
  Job job{++ticket_, query, {}};
  const AppState& app = App();
  for (int i = 0; app.GcList && i < app.GcList->Count(); ++i) {
    const TGcOb* entry = app.GcList->Entry(i);
    if (!entry) continue;
    // A library is sent with the password used when it was opened in this run, or with none.
    const auto password = app.OpenedPasswords.find(entry->Mc);
    job.libraries.push_back({entry->Mc, password == app.OpenedPasswords.end()
                                            ? std::nullopt
                                            : std::optional<std::string>(password->second)});
  }
  SearchResults->clear();
  rows_.clear();
  locked_ = 0;
  found_ = 0;
  // Nothing to find: said at once, no library read.
  if (query.sought.empty()) {
    searching_ = false;
    lblSearchAll->setText("只有排除的词，请再加一个要找的词");
    return;
  }
  searching_ = true;
  lblSearchAll->setText("正在搜索…");
  {
    std::lock_guard lock(mutex_);
    // Only the newest job waits: a job the thread has not yet taken is replaced.
    next_ = std::move(job);
  }
  cancel_ = true;  // the search under way stops after its library
  wake_.notify_all();
}

void TLedgerSearch::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      // The thread sleeps until a job is waiting or quitting is asked for. Quitting wins over a
      // waiting job.
      wake_.wait(lock, [this] { return quit_ || next_; });
      if (quit_) return;
      job = std::move(*next_);
      next_.reset();
      // cancel_ is cleared under the lock as the job is taken, so the new search starts
      // uncancelled.
      cancel_ = false;
    }
    search_->Search(
        job.libraries, job.query, kRowsPerLibrary,
        [this, ticket = job.ticket](LibraryResults results) {
          QMetaObject::invokeMethod(
              this, [this, ticket, results = std::move(results)]() mutable { Arrived(ticket, std::move(results)); },
              Qt::QueuedConnection);
        },
        &cancel_);
    // This call is posted after Search returns, so the end arrives after the job's last results.
    QMetaObject::invokeMethod(
        this, [this, ticket = job.ticket] { Ended(ticket); }, Qt::QueuedConnection);
  }
}

void TLedgerSearch::Arrived(quint64 ticket, LibraryResults results) {
  // A ticket other than the current one belongs to a superseded or cleared query, so its results
  // are dropped.
  if (ticket != ticket_) return;
  if (results.outcome == LibraryResults::Outcome::Locked) ++locked_;
  for (FoundNode& found : results.found) {
    auto* row = new QTreeWidgetItem(
        SearchResults, {Text(found.name), Text(results.library), Text(Joined(found.path)), Text(found.snippet)});
    row->setToolTip(3, Text(found.snippet));
    // Entries are appended in the same order as the tree items, so ChooseRow can index rows_ by an
    // item's position.
    rows_.emplace_back(results.library, std::move(found));
    // The first row becomes current, so Enter picks it without any other move.
    if (!SearchResults->currentItem()) SearchResults->setCurrentItem(row);
  }
  // The elements were moved from, but the vector keeps its size, so this still counts them.
  found_ += results.found.size();
  ShowCounts();
}

void TLedgerSearch::Ended(quint64 ticket) {
  if (ticket != ticket_) return;
  searching_ = false;
  ShowCounts();
}

void TLedgerSearch::ShowCounts() {
  // A count takes precedence once anything is found, then the searching note, then the not-found
  // line. For example, with nothing found, the search ended and two locked libraries, the
  // not-found line is followed by a skipped count of 2.
  QString text = found_ > 0   ? QString("找到 %1 项").arg(found_)
                 : searching_ ? QString("正在搜索…")
                              : QString("没有找到「%1」").arg(SearchAll->text().trimmed());
  if (locked_ > 0) text += QString("，跳过 %1 个有密码的信息库").arg(locked_);
  lblSearchAll->setText(text);
}

void TLedgerSearch::ChooseRow() {
  const int row = SearchResults->indexOfTopLevelItem(SearchResults->currentItem());
  // With no current item, the index is -1 and the choice is ignored.
  if (row < 0 || size_t(row) >= rows_.size()) return;
  // A copy: choosing may close the ledger, and this with it.
  const auto [library, found] = rows_[size_t(row)];
  emit Chosen(library, found);
}

bool TLedgerSearch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  // Escape clears only a line that is not empty; on an empty line the key is passed on.
  if (watched == SearchAll && key == Qt::Key_Escape && !SearchAll->text().isEmpty()) {
    SearchAll->clear();
    return true;
  }
  // Down moves into the results only when there are some.
  if (watched == SearchAll && key == Qt::Key_Down && SearchResults->topLevelItemCount() > 0) {
    SearchResults->setFocus();
    return true;
  }
  if (enter && (watched == SearchResults || watched == SearchAll) && !SearchAll->text().trimmed().isEmpty()) {
    // Enter before the pause searched: the search comes first, then the choice.
    if (pause_->isActive()) SearchNow();
    ChooseRow();
    // The key is consumed, so it goes no further than this widget.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

#include "moc_ledgersearch.cpp"
