// A copy of a library's tree kept only from what its record listener is told
// (library.h): which records each list holds, in order, with their names, ids and
// child lists. After any change it equals the records themselves, or a change went
// untold.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "library/library.h"

class RecordMirror : public RecordListener {
 public:
  // Reads the records once, then listens to the library until destroyed.
  explicit RecordMirror(Library& lib);
  ~RecordMirror() override;
  RecordMirror(const RecordMirror&) = delete;
  RecordMirror& operator=(const RecordMirror&) = delete;

  // The first difference between the mirror and the records, empty when none.
  std::string Difference() const;

  void Inserted(tvrlist& list, int index, TVrOb& record) override;
  void Removed(tvrlist& list, int index, TVrOb& record) override;
  void Moved(tvrlist& list, int from, int to) override;
  void Changed(TCodeOb& record) override;

 private:
  struct Seen {
    std::string name;
    int32_t id = 0;
    const tvrlist* children = nullptr;
  };
  // Reads a record, and whatever it holds, as it stands.
  void Learn(const TVrOb& record);
  void LearnList(const tvrlist& list);
  // The list as told, or a note that it was never seen.
  std::vector<const TVrOb*>* Told(const tvrlist& list);

  Library& lib_;
  std::map<const tvrlist*, std::vector<const TVrOb*>> lists_;
  std::map<const TVrOb*, Seen> records_;
  std::string untold_;  // the first change told of a list never seen
};
