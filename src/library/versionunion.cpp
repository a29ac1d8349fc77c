#include "library/versionunion.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Their label joined to ours; a label ours holds already is not added again, so
// that joining twice adds nothing.
void JoinLabel(std::string& ours, const std::string& theirs) {
  if (theirs.empty() || ours.find(theirs) != std::string::npos) return;
  ours = ours.empty() ? theirs : ours + " / " + theirs;
}

void JoinHistory(DocumentHistory& ours, const DocumentHistory& theirs) {
  std::vector<Version> fresh;
  fresh.reserve(theirs.versions.size());  // the labels below point into it
  // The label of each content, ours first, so that a content both hold stays under
  // our number.
  std::map<std::string, std::string*> labelOf;
  for (Version& v : ours.versions) labelOf.try_emplace(v.sha256, &v.label);
  for (const Version& v : theirs.versions) {
    const auto [it, isNew] = labelOf.try_emplace(v.sha256, nullptr);
    if (isNew) {
      fresh.push_back(v);
      it->second = &fresh.back().label;
    } else {
      JoinLabel(*it->second, v.label);
    }
  }
  std::stable_sort(fresh.begin(), fresh.end(), [](const Version& a, const Version& b) { return a.time < b.time; });
  int32_t k = ours.versions.empty() ? 0 : ours.versions.back().k;
  for (Version& v : fresh) {
    v.k = ++k;
    ours.versions.push_back(std::move(v));
  }
}

}  // namespace

VersionIndex JoinedIndex(const VersionIndex& ours, const VersionIndex& theirs) {
  VersionIndex joined = ours;
  for (const auto& [id, history] : theirs) {
    const auto [entry, onlyTheirs] = joined.try_emplace(id, DocumentHistory{history.versions, std::nullopt});
    if (!onlyTheirs) JoinHistory(entry->second, history);
  }
  return joined;
}
