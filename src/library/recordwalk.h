// The records of a list and of every list below it, each before its children (the
// order of WalkRecords), taken one at a time: a walk that can stop and go on later.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "store/records.h"

class RecordWalk {
 public:
  explicit RecordWalk(const tvrlist* list);

  struct Step {
    const TCodeOb* record;
    // The number of the record whose children hold this one, the records numbered
    // from 0 in the order they come; -1 at the top.
    int32_t parent;
  };
  // The next record; nothing once every record has come.
  std::optional<Step> Next();

 private:
  struct Frame {
    const tvrlist* list;
    size_t next;
    int32_t parent;
  };
  std::vector<Frame> stack_;
  int32_t count_ = 0;
};
