// What a window needs of its library to search it: the names (nameindex.h) and the
// list of documents for the index (contentindex.h), gathered by a walk over the
// records that the window spreads over steps between its events, so that a library
// of a million nodes never holds the window still.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "library/contentindex.h"
#include "library/nameindex.h"
#include "library/recordwalk.h"

class Library;

class SearchWalk {
 public:
  explicit SearchWalk(const Library& lib);

  // Records of a step by default: about a millisecond's work, so that a caller can look
  // at the clock between steps.
  static constexpr size_t kRecordsAStep = 2048;

  // Takes up to count more records; true once every record is in.
  bool Step(size_t count = kRecordsAStep);
  // A list lost records or went away since the walk began: what it holds may point
  // at records that are gone. Such a walk is of no use; begin a new one.
  bool Spoiled() const { return tvrlist::Losses() != losses_; }

  // Once every record is in.
  std::unique_ptr<NameIndex> TakeNames() { return std::move(names_); }
  DocumentList TakeDocuments() { return std::move(docs_); }

 private:
  // The records are first counted, then gathered into room made for them at once: a
  // step that grew the gathered names or documents by copying them would take longer
  // than an event may at a million nodes.
  void Count(const TCodeOb& record);
  void Gather(const RecordWalk::Step& step);

  const tvrlist& records_;
  RecordWalk walk_;
  uint64_t losses_;
  bool counting_ = true;
  size_t recordCount_ = 0;
  size_t nameBytes_ = 0;
  size_t documentCount_ = 0;
  std::unique_ptr<NameIndex> names_ = std::make_unique<NameIndex>();
  DocumentList docs_;
};
