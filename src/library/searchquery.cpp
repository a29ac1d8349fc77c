#include "library/searchquery.h"

namespace {

constexpr std::string_view kIdeographicSpace = "\u3000";
constexpr std::string_view kQuoteMarks[] = {"\"", "\u201C", "\u201D"};

// The length of the blank at the start of rest, 0 when it starts otherwise.
size_t BlankAt(std::string_view rest) {
  if (rest.empty()) return 0;
  if (rest[0] == ' ' || rest[0] == '\t' || rest[0] == '\n' || rest[0] == '\r') return 1;
  return rest.starts_with(kIdeographicSpace) ? kIdeographicSpace.size() : 0;
}

size_t QuoteAt(std::string_view rest) {
  for (std::string_view mark : kQuoteMarks)
    if (rest.starts_with(mark)) return mark.size();
  return 0;
}

// Reads up to the next quote mark (or the end) and takes that mark too; blank runs
// become one blank, the ends trimmed.
std::string TakePhrase(std::string_view& rest) {
  std::string phrase;
  bool blank = false;
  while (!rest.empty()) {
    if (const size_t quote = QuoteAt(rest)) {
      rest.remove_prefix(quote);
      break;
    }
    if (const size_t space = BlankAt(rest)) {
      blank = !phrase.empty();
      rest.remove_prefix(space);
      continue;
    }
    if (blank) phrase += ' ';
    blank = false;
    phrase += rest[0];
    rest.remove_prefix(1);
  }
  return phrase;
}

// Reads up to a blank or a quote mark, which starts what follows.
std::string TakeWord(std::string_view& rest) {
  size_t end = 0;
  while (end < rest.size() && !BlankAt(rest.substr(end)) && !QuoteAt(rest.substr(end))) ++end;
  std::string word(rest.substr(0, end));
  rest.remove_prefix(end);
  return word;
}

}  // namespace

SearchQuery ParseQuery(std::string_view text) {
  SearchQuery query;
  std::string_view rest = text;
  while (!rest.empty()) {
    if (const size_t space = BlankAt(rest)) {
      rest.remove_prefix(space);
      continue;
    }
    const bool excluded = rest[0] == '-' && rest.size() > 1 && !BlankAt(rest.substr(1));
    if (excluded) rest.remove_prefix(1);
    bool phrase = false;
    if (const size_t quote = QuoteAt(rest)) {
      rest.remove_prefix(quote);
      phrase = true;
    }
    std::string part = phrase ? TakePhrase(rest) : TakeWord(rest);
    if (part.empty()) continue;
    if (excluded)
      query.excluded.push_back(std::move(part));
    else
      query.sought.push_back({std::move(part), phrase});
  }
  return query;
}
