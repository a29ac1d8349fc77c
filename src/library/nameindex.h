// Search by name: every node of a library (folders and documents) with its name
// folded once, matched by substring. Latin letters match whatever their case; any
// other character, Chinese included, matches itself. The folded names lie end to end
// in one block, so a query is one scan through memory, fast at a million nodes.
//
// The index points into the library's records: it serves until the library changes
// and is then made again, at once or a record at a time (Add, then Seal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/searchquery.h"
#include "store/records.h"

// The text with the ASCII letters A-Z lower-cased, every other byte as it is (so
// offsets in it are offsets in the text).
std::string FoldCase(std::string_view text);

class NameIndex {
 public:
  NameIndex() = default;
  // Every record of the list and below it.
  explicit NameIndex(const tvrlist& records);

  // Adds a record in the tree's order (each before its children) below the entry
  // `parent` (-1 at the top), as RecordWalk hands them out.
  void Add(const TCodeOb& record, int32_t parent);
  // After the last record: the index is ready to be searched.
  void Seal();
  // Room for that many records whose names take that many bytes, so that adding them
  // never copies what is in.
  void Reserve(size_t records, size_t nameBytes);

  size_t Size() const { return entries_.size(); }
  const TCodeOb& Record(size_t entry) const { return *entries_[entry].record; }
  // The names of the folders above the entry, top-level first.
  std::vector<std::string> FolderPath(size_t entry) const;
  // The entry of the first record (in the tree's order) of the document with that id.
  std::optional<size_t> DocumentEntry(int32_t id) const;
  // The entries of every record of that id whose document file has that name in its
  // folder, in the tree's order.
  std::vector<size_t> FileEntries(int32_t id, std::string_view file) const;

  // The entries whose name holds every part sought and no part excluded, best first:
  // a name equal to the parts sought (one blank between them), then names that begin
  // with the first, then the rest, each in the tree's order. At most limit. Nothing
  // when nothing is sought.
  std::vector<size_t> Find(const SearchQuery& query, size_t limit) const;

 private:
  struct Entry {
    const TCodeOb* record;
    int32_t parent;  // the entry of the folder above, -1 at the top
  };
  std::vector<Entry> entries_;
  std::string names_;                                   // folded names, each followed by '\0'
  std::vector<uint32_t> starts_;                        // where each entry's name begins in names_, then names_.size()
  std::vector<std::pair<int32_t, uint32_t>> ids_;       // (document id, entry), sorted
  std::vector<std::pair<int32_t, uint32_t>> sortRoom_;  // as large as ids_ until sorted
};
