// The previews of the selected document, made off the window's thread: the cache
// first (thumbnailcache.h), else the renderer of the file's source
// (previewsources.h); an office file without a preview of its own waits for the
// LibreOffice worker (officeconverter.h), on a thread of its own, so that a slow
// conversion holds up no other preview. The newest request wins: one not yet begun
// when another comes is dropped, and the window drops an answer that comes for a
// ticket it no longer shows.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "preview/officeconverter.h"
#include "preview/thumbnailcache.h"

class Previewer : public QObject {
  Q_OBJECT
 public:
  struct Options {
    std::string cacheRoot = ThumbnailCache::DefaultRoot();
    // Finds the LibreOffice worker, at the first office file (nothing: LibreOffice is
    // not installed). By default the one beside the programs (OfficeConverter::Find).
    std::function<std::optional<OfficeConverter::Options>()> findOffice;
    int edge = 512;  // the longest side of a preview
  };
  // Why a preview is missing.
  enum class Missing { None, NoSource, NoOffice, Failed };

  explicit Previewer(Options options, QObject* parent = nullptr);
  // Ends the threads; a conversion under way is cut short.
  ~Previewer() override;

  // Asks for the preview of the file; Ready answers with the same ticket.
  void Request(quint64 ticket, const std::string& file);

 signals:
  // image is null when there is no preview; missing says why.
  void Ready(quint64 ticket, const QImage& image, Previewer::Missing missing);

 private:
  struct Job {
    quint64 ticket = 0;
    std::string file;
  };
  void RenderLoop();
  void OfficeLoop();
  // The preview of the job's file made at once, or queued for the worker (false).
  void Render(const Job& job);
  // The office file's preview through the worker (a null image when it failed).
  QImage Converted(const std::string& file);
  // Keeps the preview, or the failure to make one, and tells the window.
  void Keep(const Job& job, const QImage& image);
  // Answers on the window's thread.
  void Answer(quint64 ticket, const QImage& image, Missing missing);

  Options options_;
  ThumbnailCache cache_;
  // Made by the office thread at its first file; null when LibreOffice is missing.
  std::unique_ptr<OfficeConverter> converter_;
  bool officeSought_ = false;
  std::string pdfFolder_;  // the worker's PDFs, private to this process
  std::atomic<bool> cancel_{false};

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::optional<Job> next_;      // the newest request, not yet begun
  std::deque<Job> officeQueue_;  // office files waiting for the worker, the newest first
  std::thread renderer_;
  std::thread office_;
};
