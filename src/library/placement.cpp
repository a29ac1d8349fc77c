/*
 * A folder target takes the record last inside itself, a document target follows the rule, and any
 * other class gets none.
 */
#include "library/placement.h"

std::optional<Place> PlaceOnto(TCodeOb* folder, int index, TVrOb* target, OntoDocument rule) {
  auto* record = dynamic_cast<TCodeOb*>(target);
  if (!record) return std::nullopt;
  if (!record->IsDocument()) return Place{record, -1};
  return Place{folder, rule == OntoDocument::Before ? index : -1};
}
