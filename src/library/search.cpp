#include "library/search.h"

#include <unordered_set>

SearchResult SearchLibrary(const NameIndex& names, ContentSearcher* content, const SearchQuery& query, size_t limit) {
  // Exclusions alone would find every node but a few: no one searches for that.
  if (query.sought.empty())
    return {query.excluded.empty() ? SearchResult::NothingSought : SearchResult::OnlyExcluded, {}};
  SearchResult result;
  std::unordered_set<size_t> shown;
  for (size_t entry : names.Find(query, limit)) {
    result.hits.push_back({SearchHit::Name, entry, {}});
    shown.insert(entry);
  }
  if (!content || result.hits.size() >= limit) return result;
  const ContentFound found = content->Find(query, limit - result.hits.size());
  if (found.outcome == ContentFound::NoWords) result.outcome = SearchResult::NamesOnly;
  if (found.outcome == ContentFound::Unreadable) result.outcome = SearchResult::IndexUnreadable;
  // Each file found stands for every record that names it.
  for (const ContentHit& hit : found.hits)
    for (size_t entry : names.FileEntries(hit.id, hit.file)) {
      if (result.hits.size() >= limit) return result;
      if (shown.insert(entry).second) result.hits.push_back({SearchHit::Content, entry, hit.snippet});
    }
  return result;
}
