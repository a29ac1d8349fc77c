#include "library/search.h"

#include <unordered_set>

std::vector<SearchHit> SearchLibrary(const NameIndex& names, ContentSearcher* content, const std::string& query,
                                     size_t limit) {
  std::vector<SearchHit> hits;
  std::unordered_set<size_t> shown;
  for (size_t entry : names.Find(query, limit)) {
    hits.push_back({SearchHit::Name, entry, {}});
    shown.insert(entry);
  }
  if (!content || hits.size() >= limit) return hits;
  for (ContentHit& hit : content->Find(query, limit - hits.size())) {
    const std::optional<size_t> entry = names.DocumentEntry(hit.id);
    if (!entry || !shown.insert(*entry).second) continue;
    hits.push_back({SearchHit::Content, *entry, std::move(hit.snippet)});
  }
  return hits;
}
