/*
 * Keeps RecordMirror in step with a library: the constructor reads the whole tree into lists_, the
 * record order of each list, and records_, the name, id and child list seen for each record, then
 * registers as listener. Each notice edits those maps in place; the first notice that does not fit
 * them is kept in untold_, and Difference reports it before walking the live tree against the
 * maps.
 */
#include "recordmirror.h"

RecordMirror::RecordMirror(Library& lib) : lib_(lib) {
  LearnList(lib.Records());
  // Reading before registering means every notice lands on a complete copy.
  lib.SetRecordListener(this);
}

// Unregistering keeps the library from calling a listener that no longer exists.
RecordMirror::~RecordMirror() { lib_.SetRecordListener(nullptr); }

void RecordMirror::LearnList(const tvrlist& list) {
  std::vector<const TVrOb*>& told = lists_[&list];
  // A list learnt again replaces its old order rather than appending to it.
  told.clear();
  for (const TVrObPtr& ob : list.Items()) {
    told.push_back(ob.get());
    Learn(*ob);
  }
}

// Records that are not TCodeOb are seen with id 0 and no child list; child lists are learnt
// recursively.
void RecordMirror::Learn(const TVrOb& record) {
  Seen& seen = records_[&record];
  seen.name = record.Mc;
  const auto* code = dynamic_cast<const TCodeOb*>(&record);
  seen.id = code ? code->ID : 0;
  seen.children = code ? code->ChildList.get() : nullptr;
  if (seen.children) LearnList(*seen.children);
}

std::vector<const TVrOb*>* RecordMirror::Told(const tvrlist& list) {
  const auto found = lists_.find(&list);
  if (found != lists_.end()) return &found->second;
  if (untold_.empty()) untold_ = "told of a list never seen";
  return nullptr;
}

void RecordMirror::Inserted(tvrlist& list, int index, TVrOb& record) {
  // The index is not checked here; the record, and any lists below it, are learnt after it is
  // placed.
  if (std::vector<const TVrOb*>* told = Told(list)) told->insert(told->begin() + index, &record);
  Learn(record);
}

void RecordMirror::Removed(tvrlist& list, int index, TVrOb& record) {
  std::vector<const TVrOb*>* told = Told(list);
  if (!told) return;
  if (index < 0 || index >= static_cast<int>(told->size()) || (*told)[index] != &record) {
    if (untold_.empty()) untold_ = "told of the removal of a record not there";
    return;
  }
  told->erase(told->begin() + index);
}

void RecordMirror::Moved(tvrlist& list, int from, int to) {
  std::vector<const TVrOb*>* told = Told(list);
  if (!told) return;
  const int count = static_cast<int>(told->size());
  if (from < 0 || from >= count || to < 0 || to >= count) {
    if (untold_.empty()) untold_ = "told of a move outside the list";
    return;
  }
  // For [A, B, C] a move from 0 to 2 erases A, leaving [B, C], and inserts it at 2, giving [B, C,
  // A].
  const TVrOb* moved = (*told)[from];
  told->erase(told->begin() + from);
  told->insert(told->begin() + to, moved);
}

void RecordMirror::Changed(TCodeOb& record) { Learn(record); }

std::string RecordMirror::Difference() const {
  if (!untold_.empty()) return untold_;
  std::vector<std::pair<const tvrlist*, std::string>> lists{{&lib_.Records(), lib_.Name()}};
  // A stack of lists with their paths walks the tree depth first; the path names the library and
  // each record down to the first difference.
  while (!lists.empty()) {
    const auto [list, path] = lists.back();
    lists.pop_back();
    const auto told = lists_.find(list);
    if (told == lists_.end()) return path + ": a list never told";
    if (told->second.size() != list->Items().size()) return path + ": told a list of another length";
    for (size_t i = 0; i < told->second.size(); ++i) {
      const TVrOb* ob = list->Items()[i].get();
      const std::string at = path + " / " + ob->Mc;
      if (told->second[i] != ob) return at + ": another record told at " + std::to_string(i);
      const Seen& seen = records_.at(ob);
      const auto* record = dynamic_cast<const TCodeOb*>(ob);
      if (seen.name != ob->Mc) return at + ": told as " + seen.name;
      if (record && seen.id != record->ID) return at + ": told with id " + std::to_string(seen.id);
      const tvrlist* children = record ? record->ChildList.get() : nullptr;
      // Child lists are compared by address, so a record given a new list object counts as a
      // difference.
      if (seen.children != children) return at + ": its child list untold";
      if (children) lists.push_back({children, at});
    }
  }
  return "";
}
