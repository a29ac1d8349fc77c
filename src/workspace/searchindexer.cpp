#include "workspace/searchindexer.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kBackgroundNice = 10;

}  // namespace

SearchIndexer::SearchIndexer(std::string indexFolder, CatchUpOptions options, QObject* parent)
    : QObject(parent), folder_(std::move(indexFolder)), options_(std::move(options)), ocr_(options_.ocr) {
  options_.stop = &stop_;
  // A pass told to stop says nothing more: its window may be closing.
  options_.progress = [this](size_t done, size_t total) {
    if (!stop_) emit Progress(done, total);
  };
  options_.ocrProgress = [this](size_t done, size_t total) {
    if (!stop_) emit OcrProgress(done, total);
  };
  thread_ = std::thread([this] { Run(); });
}

SearchIndexer::~SearchIndexer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void SearchIndexer::CatchUp(DocumentList docs) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A list not taken yet is freed by the worker: at a million documents that takes
    // longer than an event of the window may.
    if (next_) retired_.push_back(std::move(*next_));
    next_ = std::move(docs);
    stop_ = true;
  }
  wake_.notify_one();
}

void SearchIndexer::SetOcr(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  ocr_ = on;
}

void SearchIndexer::Run() {
  // Background work: this thread, the threads it starts and the filters they run
  // yield the processor to the interface.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBackgroundNice);
  for (;;) {
    DocumentList docs;
    std::vector<DocumentList> retired;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || next_; });
      if (quit_) return;
      docs = std::move(*next_);
      next_.reset();
      retired.swap(retired_);
      stop_ = false;
      options_.ocr = ocr_;
    }
    retired.clear();
    const CatchUpCounts counts = ::CatchUp(folder_, IndexableDocuments(std::move(docs)), options_);
    if (!stop_) emit Done(counts.unreadable);
  }
}
