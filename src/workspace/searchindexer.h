// The search index of the open library brought up to date off the interface thread
// (library/contentindex.h): one worker thread, which takes the newest list of
// documents it is given. A new list stops the pass under way, which the new one
// finishes. Progress, the progress of the scans read by OCR at the end of a pass, and
// the end of each pass arrive as queued signals.
#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "library/contentindex.h"

class SearchIndexer : public QObject {
  Q_OBJECT
 public:
  SearchIndexer(std::string indexFolder, CatchUpOptions options, QObject* parent = nullptr);
  // Stops the pass under way (a running filter is killed) and waits for the thread.
  ~SearchIndexer() override;

  // The list is turned into the documents' files on the worker thread.
  void CatchUp(DocumentList docs);
  // Whether scans are read by OCR, from the next pass on.
  void SetOcr(bool on);

 signals:
  void Progress(qulonglong done, qulonglong total);
  void OcrProgress(qulonglong done, qulonglong total);
  // A pass ended with the documents whose file could not be read.
  void Done(const std::vector<UnreadableFile>& unreadable);

 private:
  void Run();
  const std::string folder_;
  CatchUpOptions options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<DocumentList> next_;
  std::vector<DocumentList> retired_;  // lists replaced before the worker took them
  bool quit_ = false;
  bool ocr_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
