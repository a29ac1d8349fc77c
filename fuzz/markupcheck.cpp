#include "markupcheck.h"

#include "library/textfilters.h"

std::string CheckMarkupBytes(std::string_view bytes) {
  const std::string text = TextOfMarkup(std::string(bytes));
  // Every tag, entity and character gives at most as many bytes as it takes.
  if (text.size() > bytes.size())
    return "gave " + std::to_string(text.size()) + " bytes for " + std::to_string(bytes.size());
  return "";
}
