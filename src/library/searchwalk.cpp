/*
 * Fills the name index and the document list over two walks of the same records, a bounded number
 * of records for each Step call. The first walk only counts records, name bytes and documents;
 * room is then reserved once, and a second walk gathers every record into it.
 */
#include "library/searchwalk.h"

#include "library/library.h"

SearchWalk::SearchWalk(const Library& lib)
    : records_(lib.Records()), walk_(&records_), losses_(tvrlist::Losses()), docs_{lib.Folder(), {}} {}

bool SearchWalk::Step(size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const std::optional<RecordWalk::Step> step = walk_.Next();
    if (step && counting_) {
      Count(*step->record);
    } else if (step) {
      Gather(*step);
    } else if (counting_) {
      counting_ = false;
      names_->Reserve(recordCount_, nameBytes_);
      docs_.docs.reserve(documentCount_);
      // A fresh walk from the first record for the gathering pass; the step that ends counting
      // takes no record.
      walk_ = RecordWalk(&records_);
    } else {
      names_->Seal();
      return true;
    }
  }
  return false;
}

void SearchWalk::Count(const TCodeOb& record) {
  ++recordCount_;
  nameBytes_ += record.Mc.size() + 1;
  if (record.IsDocument()) ++documentCount_;
}

void SearchWalk::Gather(const RecordWalk::Step& step) {
  names_->Add(*step.record, step.parent);
  AddDocument(docs_, *step.record);
}
