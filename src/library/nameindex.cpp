#include "library/nameindex.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "library/docfiles.h"
#include "library/recordwalk.h"

namespace {

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Sorts by id, keeping the order of equal ids, a byte of the id at a time: linear, where
// a comparison sort of a million documents takes longer than a window's event may. The
// room holds as many items; what is in it is of no use after.
void SortById(std::vector<std::pair<int32_t, uint32_t>>& ids, std::vector<std::pair<int32_t, uint32_t>>& room) {
  for (int shift = 0; shift < 32 && !ids.empty(); shift += 8) {
    // The sign bit flipped: negative ids come first.
    const auto digit = [shift](int32_t id) { return ((static_cast<uint32_t>(id) ^ 0x80000000u) >> shift) & 0xFFu; };
    std::array<size_t, 257> at{};
    for (const auto& item : ids) ++at[digit(item.first) + 1];
    if (at[digit(ids[0].first) + 1] == ids.size()) continue;  // one digit for all: nothing to move
    for (size_t d = 1; d < at.size(); ++d) at[d] += at[d - 1];
    for (const auto& item : ids) room[at[digit(item.first)]++] = item;
    ids.swap(room);
  }
}

}  // namespace

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  std::transform(folded.begin(), folded.end(), folded.begin(), Fold);
  return folded;
}

NameIndex::NameIndex(const tvrlist& records) {
  RecordWalk walk(&records);
  while (const auto step = walk.Next()) Add(*step->record, step->parent);
  Seal();
}

void NameIndex::Add(const TCodeOb& record, int32_t parent) {
  const auto entry = static_cast<int32_t>(entries_.size());
  entries_.push_back({&record, parent});
  const size_t start = names_.size();
  starts_.push_back(static_cast<uint32_t>(start));
  names_ += record.Mc;
  std::transform(names_.begin() + static_cast<ptrdiff_t>(start), names_.end(),
                 names_.begin() + static_cast<ptrdiff_t>(start), Fold);
  names_ += '\0';
  if (record.IsDocument()) {
    ids_.emplace_back(record.ID, entry);
    // The sort's room, made as the ids come: made at once, its pages would take a
    // window's event on their own.
    sortRoom_.emplace_back();
  }
}

void NameIndex::Seal() {
  starts_.push_back(static_cast<uint32_t>(names_.size()));
  SortById(ids_, sortRoom_);
  sortRoom_ = {};
}

void NameIndex::Reserve(size_t records, size_t nameBytes) {
  entries_.reserve(records);
  starts_.reserve(records + 1);
  ids_.reserve(records);
  sortRoom_.reserve(records);
  names_.reserve(nameBytes);
}

std::vector<std::string> NameIndex::FolderPath(size_t entry) const {
  std::vector<std::string> path;
  for (int32_t at = entries_[entry].parent; at >= 0; at = entries_[at].parent) path.push_back(entries_[at].record->Mc);
  std::reverse(path.begin(), path.end());
  return path;
}

std::optional<size_t> NameIndex::DocumentEntry(int32_t id) const {
  auto it =
      std::lower_bound(ids_.begin(), ids_.end(), id, [](const auto& item, int32_t key) { return item.first < key; });
  if (it == ids_.end() || it->first != id) return std::nullopt;
  return it->second;
}

std::vector<size_t> NameIndex::FileEntries(int32_t id, std::string_view file) const {
  const auto byId = [](const auto& item, int32_t key) { return item.first < key; };
  std::vector<size_t> entries;
  for (auto it = std::lower_bound(ids_.begin(), ids_.end(), id, byId); it != ids_.end() && it->first == id; ++it) {
    const TCodeOb& record = *entries_[it->second].record;
    if (DocFileBaseName(record.Mc, record.ID, DocExtension(record)) == file) entries.push_back(it->second);
  }
  return entries;
}

std::vector<size_t> NameIndex::Find(const SearchQuery& query, size_t limit) const {
  if (query.sought.empty()) return {};
  std::vector<std::string> sought, excluded;
  for (const SearchQuery::Sought& part : query.sought) sought.push_back(FoldCase(part.text));
  for (const std::string& part : query.excluded) excluded.push_back(FoldCase(part));
  for (const auto* parts : {&sought, &excluded})
    for (const std::string& part : *parts)
      if (part.find('\0') != std::string::npos) return {};
  // The block is scanned for the longest part, which the fewest names hold; each name
  // found is then looked at for the rest.
  const std::string& scanned = *std::max_element(
      sought.begin(), sought.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  std::string whole = sought[0];
  for (size_t i = 1; i < sought.size(); ++i) whole += ' ' + sought[i];
  const auto holds = [](std::string_view name, const std::string& part) {
    return memmem(name.data(), name.size(), part.data(), part.size()) != nullptr;
  };
  // Three ranks: the whole name, its beginning, elsewhere in it.
  std::vector<size_t> ranked[3];
  const char* const begin = names_.data();
  const char* const end = begin + names_.size();
  const char* at = begin;
  size_t entry = 0;  // the entry holding the last hit: hits come in the names' order
  while (at < end) {
    const void* hit = memmem(at, static_cast<size_t>(end - at), scanned.data(), scanned.size());
    if (!hit) break;
    const auto offset = static_cast<uint32_t>(static_cast<const char*>(hit) - begin);
    if (starts_[entry + 1] <= offset)
      entry = static_cast<size_t>(std::upper_bound(starts_.begin() + entry + 1, starts_.end(), offset) -
                                  starts_.begin() - 1);
    const uint32_t start = starts_[entry];
    const uint32_t nameEnd = starts_[entry + 1] - 1;  // its '\0'
    at = begin + nameEnd + 1;                         // one hit per name
    const std::string_view name(begin + start, nameEnd - start);
    if (!std::all_of(sought.begin(), sought.end(), [&](const std::string& part) { return holds(name, part); }) ||
        std::any_of(excluded.begin(), excluded.end(), [&](const std::string& part) { return holds(name, part); }))
      continue;
    const int rank = name == whole ? 0 : name.starts_with(sought[0]) ? 1 : 2;
    ranked[rank].push_back(entry);
    if (ranked[0].size() >= limit) break;
  }
  std::vector<size_t> found;
  for (const auto& rank : ranked)
    for (size_t hitEntry : rank) {
      if (found.size() >= limit) return found;
      found.push_back(hitEntry);
    }
  return found;
}
