#include "library/mergekeys.h"

#include <unordered_set>

#include "library/docfiles.h"

namespace {

std::string DocumentKey(int32_t id, int nth) { return "d" + std::to_string(id) + "#" + std::to_string(nth); }

// '\0' parts the names, so that a path of names is one key whatever the names hold.
std::string FolderKey(const std::string& parent, const std::string& name, int nth) {
  return "f" + parent + '\0' + name + '\0' + std::to_string(nth);
}

bool IsFolderKey(const std::string& key) { return key.front() == 'f'; }

// The records of a list, without records of other classes.
std::vector<const TCodeOb*> RecordsOf(const tvrlist& list) {
  std::vector<const TCodeOb*> records;
  for (const TVrObPtr& ob : list.Items())
    if (const auto* record = dynamic_cast<const TCodeOb*>(ob.get())) records.push_back(record);
  return records;
}

// Each document's key: its id and how many records of that id come before it.
std::unordered_map<const TCodeOb*, std::string> DocumentKeys(const tvrlist& list) {
  std::unordered_map<int32_t, int> seen;
  std::unordered_map<const TCodeOb*, std::string> keys;
  WalkRecords(&list, [&](const TCodeOb& record) {
    if (record.IsDocument()) keys[&record] = DocumentKey(record.ID, seen[record.ID]++);
    return true;
  });
  return keys;
}

// The keys of a tree whose folders are known by their paths alone: the base's, and
// what a side's paths would be.
void KeyByPaths(const tvrlist& list, const std::string& parent,
                const std::unordered_map<const TCodeOb*, std::string>& documents, KeyedTree& tree) {
  std::unordered_map<std::string, int> nth;
  for (const TCodeOb* record : RecordsOf(list)) {
    const std::string key =
        record->IsDocument() ? documents.at(record) : FolderKey(parent, record->Mc, nth[record->Mc]++);
    tree.Add(key, *record, parent);
    if (record->ChildList) KeyByPaths(*record->ChildList, key, documents, tree);
  }
}

// The keys of a side: a folder takes the key of the base folder of its path, or else
// of the base folder whose documents it holds, or else a key of its own.
class SideKeys {
 public:
  SideKeys(const tvrlist& list, const KeyedTree& base) : base_(base), documents_(DocumentKeys(list)) {
    if (!base_.nodes.empty()) Survey(list);
    Walk(list, kTopKey);
  }
  KeyedTree tree;

 private:
  // What matching by documents needs: the base folders' order and documents, and the
  // base paths that folders of this side have as they stand, which only they may take.
  void Survey(const tvrlist& list) {
    for (size_t i = 0; i < base_.order.size(); ++i) rank_[base_.order[i]] = i;
    for (const auto& [key, node] : base_.nodes)
      if (node.record->IsDocument())
        for (std::string up = node.parent; up != kTopKey; up = base_.nodes.at(up).parent) ++documentsBelow_[up];
    KeyedTree paths;
    KeyByPaths(list, kTopKey, documents_, paths);
    for (const std::string& key : paths.order)
      if (IsFolderKey(key) && base_.Find(key)) reserved_.insert(key);
  }

  void Walk(const tvrlist& list, const std::string& parent) {
    const std::vector<const TCodeOb*> records = RecordsOf(list);
    std::vector<std::string> paths(records.size());
    std::vector<std::string> keys(records.size());
    std::unordered_map<std::string, int> nth;
    // Siblings whose paths the base has take them before any is matched by its documents.
    for (size_t i = 0; i < records.size(); ++i) {
      if (records[i]->IsDocument()) {
        keys[i] = documents_.at(records[i]);
        continue;
      }
      paths[i] = FolderKey(parent, records[i]->Mc, nth[records[i]->Mc]++);
      if (base_.Find(paths[i]) && taken_.insert(paths[i]).second) keys[i] = paths[i];
    }
    for (size_t i = 0; i < records.size(); ++i)
      if (keys[i].empty()) keys[i] = MatchedByDocuments(*records[i], paths[i]);
    for (size_t i = 0; i < records.size(); ++i) {
      tree.Add(keys[i], *records[i], parent);
      if (records[i]->ChildList) Walk(*records[i]->ChildList, keys[i]);
    }
  }

  // The untaken base folder that shares the most documents with the folder for the
  // fewest not shared (the first in the base's order of equals); else the folder's
  // own path, made apart from every base key.
  std::string MatchedByDocuments(const TCodeOb& folder, std::string path) {
    std::unordered_map<std::string, int64_t> shared;
    int64_t held = 0;
    if (!base_.nodes.empty())
      WalkRecords(folder.ChildList.get(), [&](const TCodeOb& record) {
        if (!record.IsDocument()) return true;
        ++held;
        if (const Keyed* document = base_.Find(documents_.at(&record)))
          for (std::string up = document->parent; up != kTopKey; up = base_.nodes.at(up).parent) ++shared[up];
        return true;
      });
    std::string best;
    int64_t bestShared = 0;
    int64_t bestUnion = 1;
    for (const auto& [key, count] : shared) {
      if (!IsFolderKey(key) || taken_.count(key) || reserved_.count(key)) continue;
      const int64_t all = held + documentsBelow_[key] - count;
      const int64_t better = count * bestUnion - bestShared * all;
      if (better > 0 || (better == 0 && !best.empty() && rank_[key] < rank_[best])) {
        best = key;
        bestShared = count;
        bestUnion = all;
      }
    }
    if (!best.empty()) {
      taken_.insert(best);
      return best;
    }
    while (base_.Find(path)) path += '+';
    return path;
  }

  const KeyedTree& base_;
  const std::unordered_map<const TCodeOb*, std::string> documents_;
  std::unordered_map<std::string, size_t> rank_;
  std::unordered_map<std::string, int64_t> documentsBelow_;
  std::unordered_set<std::string> reserved_;
  std::unordered_set<std::string> taken_;
};

}  // namespace

KeyedTree KeyBase(const tvrlist* base) {
  KeyedTree tree;
  if (base) KeyByPaths(*base, kTopKey, DocumentKeys(*base), tree);
  return tree;
}

KeyedTree KeySide(const tvrlist& side, const KeyedTree& base) { return SideKeys(side, base).tree; }
