// One search over a library, as the search line and varnel-tool show it: the nodes
// whose name holds the query (nameindex.h), then the documents whose text holds it
// (contentindex.h), best first, each node once. The query is parsed once
// (searchquery.h) and means the same to both.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "library/contentindex.h"
#include "library/nameindex.h"
#include "library/searchquery.h"

struct SearchHit {
  enum Match { Name, Content } match;
  size_t entry;     // in the name index
  Snippet snippet;  // for a content match
};

struct SearchResult {
  enum Outcome {
    Searched,
    NothingSought,    // a blank query, or empty quotes
    OnlyExcluded,     // nothing to find: the query only says what not to find
    NamesOnly,        // what is sought has no word to look for in the text (punctuation only, say)
    IndexUnreadable,  // the search index could not be read: names only
  } outcome = Searched;
  std::vector<SearchHit> hits;
};

// content may be null: names only.
SearchResult SearchLibrary(const NameIndex& names, ContentSearcher* content, const SearchQuery& query, size_t limit);
