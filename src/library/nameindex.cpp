#include "library/nameindex.h"

#include <algorithm>
#include <cstring>

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

NameIndex::NameIndex(const tvrlist& records) {
  // Depth-first, each record before its children, with the entry of its folder.
  struct Frame {
    const tvrlist* list;
    size_t next;
    int32_t parent;
  };
  std::vector<Frame> stack{{&records, 0, -1}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next >= frame.list->Items().size()) {
      stack.pop_back();
      continue;
    }
    const auto* record = dynamic_cast<const TCodeOb*>(frame.list->Items()[frame.next++].get());
    if (!record) continue;
    const auto entry = static_cast<int32_t>(entries_.size());
    entries_.push_back({record, frame.parent});
    starts_.push_back(static_cast<uint32_t>(names_.size()));
    const size_t start = names_.size();
    names_ += record->Mc;
    for (size_t i = start; i < names_.size(); ++i)
      if (names_[i] >= 'A' && names_[i] <= 'Z') names_[i] = static_cast<char>(names_[i] - 'A' + 'a');
    names_ += '\0';
    if (record->IsDocument()) ids_.emplace_back(record->ID, entry);
    if (record->ChildList && !record->IsDocument()) stack.push_back({record->ChildList.get(), 0, entry});
  }
  starts_.push_back(static_cast<uint32_t>(names_.size()));
  std::stable_sort(ids_.begin(), ids_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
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

std::vector<size_t> NameIndex::Find(std::string_view query, size_t limit) const {
  const std::string folded = FoldCase(query);
  if (folded.empty() || folded.find('\0') != std::string::npos) return {};
  // Three ranks: the whole name, its beginning, elsewhere in it.
  std::vector<size_t> ranked[3];
  const char* const begin = names_.data();
  const char* const end = begin + names_.size();
  const char* at = begin;
  size_t entry = 0;  // the entry holding the last hit: hits come in the names' order
  while (at < end) {
    const void* hit = memmem(at, static_cast<size_t>(end - at), folded.data(), folded.size());
    if (!hit) break;
    const auto offset = static_cast<uint32_t>(static_cast<const char*>(hit) - begin);
    if (starts_[entry + 1] <= offset)
      entry = static_cast<size_t>(std::upper_bound(starts_.begin() + entry + 1, starts_.end(), offset) -
                                  starts_.begin() - 1);
    const uint32_t start = starts_[entry];
    const uint32_t nameEnd = starts_[entry + 1] - 1;  // its '\0'
    const int rank = offset != start ? 2 : nameEnd - start == folded.size() ? 0 : 1;
    ranked[rank].push_back(entry);
    if (ranked[0].size() >= limit) break;
    at = begin + nameEnd + 1;  // one hit per name
  }
  std::vector<size_t> found;
  for (const auto& rank : ranked)
    for (size_t entry : rank) {
      if (found.size() >= limit) return found;
      found.push_back(entry);
    }
  return found;
}
