// What a search's text asks for, parsed once and used by both the name search
// (nameindex.h) and the content search (contentindex.h):
//   word          must be there (names: as a substring; content: as a word of the text)
//   "two words"   must be there as it stands, its characters in that order; Chinese
//                 quotation marks “ ” work as well as ". A quote left open takes the
//                 rest of the text, as while it is being typed.
//   -word -"a b"  must not be there
// Words are parted by blanks, the ideographic space included. A "-" with nothing
// after it is a word of its own. There are no operators: AND and OR are words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct SearchQuery {
  struct Sought {
    std::string text;
    bool phrase = false;  // quoted: its words in that order, side by side
  };
  std::vector<Sought> sought;         // in the order typed
  std::vector<std::string> excluded;  // each as it stands, quoted or not

  bool Empty() const { return sought.empty() && excluded.empty(); }
};

SearchQuery ParseQuery(std::string_view text);
