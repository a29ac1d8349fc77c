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
  // Each file found stands for every record that names it.
  for (const ContentHit& hit : content->Find(query, limit - hits.size()))
    for (size_t entry : names.FileEntries(hit.id, hit.file)) {
      if (hits.size() >= limit) return hits;
      if (shown.insert(entry).second) hits.push_back({SearchHit::Content, entry, hit.snippet});
    }
  return hits;
}
