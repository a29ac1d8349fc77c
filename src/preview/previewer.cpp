/*
 * Runs two threads over one mutex and condition variable. The render thread takes the single
 * newest request from next_, answers from cache_ or a direct renderer, and hands office files to
 * officeQueue_. The office thread takes that queue front first and converts through one
 * OfficeConverter it builds at its first file. Both threads record results in cache_ and post
 * answers to this object's own thread through a queued call. The destructor sets stopping_ and
 * cancel_, so both loops leave and a conversion under way fails at once.
 */
#include "preview/previewer.h"

#include <stdlib.h>

#include <QDir>
#include <QMetaObject>
#include <filesystem>

#include "library/programfolders.h"
#include "preview/previewsources.h"

namespace {

// Office files waiting beyond these are dropped: the user has moved on.
constexpr size_t kOfficeQueueMax = 8;

}  // namespace

Previewer::Previewer(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), cache_(options_.cacheRoot) {
  // A finder given in the options is kept; only an empty one falls back to the worker beside the
  // programs.
  if (!options_.findOffice)
    options_.findOffice = [] { return OfficeConverter::Find(LocateProgramFolders().programDir); };
  // Started in the body, after every member the loops use has been built.
  renderer_ = std::thread([this] { RenderLoop(); });
  office_ = std::thread([this] { OfficeLoop(); });
}

Previewer::~Previewer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Set as well as stopping_, because a conversion under way looks only at cancel_: it returns
  // within about a tenth of a second instead of waiting out the per-file limit.
  cancel_ = true;
  wake_.notify_all();
  renderer_.join();
  office_.join();
  // Only after both joins, since the office thread is the one that uses the converter; its
  // destructor ends the worker.
  converter_.reset();
  if (!pdfFolder_.empty()) std::filesystem::remove_all(pdfFolder_);
}

void Previewer::Request(quint64 ticket, const std::string& file) {
  {
    std::lock_guard lock(mutex_);
    // Overwrites any request not yet begun, so only the newest waits.
    next_ = Job{ticket, file};
  }
  wake_.notify_all();
}

void Previewer::Answer(quint64 ticket, const QImage& image, Missing missing) {
  // Queued to this object: an answer still on its way when the previewer goes is dropped.
  QMetaObject::invokeMethod(
      this, [this, ticket, image, missing] { emit Ready(ticket, image, missing); }, Qt::QueuedConnection);
}

void Previewer::RenderLoop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || next_; });
      if (stopping_) return;
      job = std::move(*next_);
      next_.reset();
    }
    Render(job);
  }
}

void Previewer::Render(const Job& job) {
  const QImage cached = cache_.Find(job.file, options_.edge);
  if (!cached.isNull()) return Answer(job.ticket, cached, Missing::None);
  if (cache_.Failed(job.file)) return Answer(job.ticket, {}, Missing::Failed);
  const QSize box(options_.edge, options_.edge);
  QImage image;
  switch (PreviewSourceOf(job.file)) {
    case PreviewSource::Pdf:
      image = RenderPdfFirstPage(job.file, box);
      break;
    case PreviewSource::Picture:
      image = RenderPicture(job.file, box);
      break;
    case PreviewSource::Text:
      image = RenderTextStart(job.file, box);
      break;
    case PreviewSource::Thumbnail:
      image = EmbeddedThumbnail(job.file);
      if (!image.isNull()) break;
      [[fallthrough]];  // without a thumbnail of its own, as any other office file
    case PreviewSource::Office: {
      std::lock_guard lock(mutex_);
      // A file already waiting moves to the front rather than appearing twice. Beyond
      // kOfficeQueueMax the oldest, at the back, is dropped without an answer; nine different
      // files queued in a row leave the eight newest.
      std::erase_if(officeQueue_, [&](const Job& waiting) { return waiting.file == job.file; });
      officeQueue_.push_front(job);
      if (officeQueue_.size() > kOfficeQueueMax) officeQueue_.pop_back();
      wake_.notify_all();
      return;
    }
    case PreviewSource::None:
      return Answer(job.ticket, {}, Missing::NoSource);
  }
  Keep(job, image);
}

void Previewer::Keep(const Job& job, const QImage& image) {
  if (image.isNull()) {
    cache_.StoreFailure(job.file);
    return Answer(job.ticket, {}, Missing::Failed);
  }
  cache_.Store(job.file, image);
  Answer(job.ticket, image, Missing::None);
}

void Previewer::OfficeLoop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !officeQueue_.empty(); });
      if (stopping_) return;
      job = std::move(officeQueue_.front());
      officeQueue_.pop_front();
    }
    // Touched only by this thread, so the search runs once, even when it finds nothing.
    if (!officeSought_) {
      officeSought_ = true;
      if (std::optional<OfficeConverter::Options> found = options_.findOffice())
        converter_ = std::make_unique<OfficeConverter>(std::move(*found));
    }
    if (!converter_) {
      Answer(job.ticket, {}, Missing::NoOffice);
      continue;
    }
    // Another request may have made it meanwhile.
    const QImage cached = cache_.Find(job.file, options_.edge);
    if (!cached.isNull()) {
      Answer(job.ticket, cached, Missing::None);
      continue;
    }
    const QImage image = Converted(job.file);
    if (cancel_) return;  // cut short by the end: no failure to note
    Keep(job, image);
  }
}

QImage Previewer::Converted(const std::string& file) {
  if (pdfFolder_.empty()) {
    // A folder of this process's own (mkdtemp: owner-only, never one made by another).
    std::string pattern = QDir::tempPath().toStdString() + "/pellico-previews-XXXXXX";
    // Without the folder no conversion is tried: the null image makes Keep store a failure.
    if (!::mkdtemp(pattern.data())) return {};
    pdfFolder_ = pattern;
  }
  const std::string pdf = pdfFolder_ + "/page.pdf";
  std::string why;
  QImage image;
  if (converter_->ConvertToPdf(file, pdf, why, &cancel_))
    image = RenderPdfFirstPage(pdf, QSize(options_.edge, options_.edge));
  std::error_code ignored;
  // Removed after each file so the next one starts with no PDF there; an error is ignored.
  std::filesystem::remove(pdf, ignored);
  return image;
}

#include "moc_previewer.cpp"
