// One search over a library, as the search line and varnel-tool show it: the nodes
// whose name holds the query (nameindex.h), then the documents whose text holds its
// words (contentindex.h), best first, each node once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "library/contentindex.h"
#include "library/nameindex.h"

struct SearchHit {
  enum Match { Name, Content } match;
  size_t entry;         // in the name index
  std::string snippet;  // for a content match
};

// content may be null: names only.
std::vector<SearchHit> SearchLibrary(const NameIndex& names, ContentSearcher* content, const std::string& query,
                                     size_t limit);
