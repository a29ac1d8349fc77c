/*
 * Keeps a stack of lists, each with its next index. A record with children pushes its child list,
 * so those children come before its next sibling.
 */
#include "library/recordwalk.h"

RecordWalk::RecordWalk(const tvrlist* list) {
  if (list) stack_.push_back({list, 0, -1});
}

std::optional<RecordWalk::Step> RecordWalk::Next() {
  while (!stack_.empty()) {
    Frame& frame = stack_.back();
    if (frame.next >= frame.list->Items().size()) {
      stack_.pop_back();
      continue;
    }
    const auto* record = dynamic_cast<const TCodeOb*>(frame.list->Items()[frame.next++].get());
    // A record of another class is skipped and takes no number.
    if (!record) continue;
    const Step step{record, frame.parent};
    const int32_t number = count_++;
    if (record->ChildList) stack_.push_back({record->ChildList.get(), 0, number});
    return step;
  }
  return std::nullopt;
}
