#include "library/mergetrees.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "library/docfiles.h"
#include "library/history.h"

namespace {

const std::string kTop;  // the key the top level's records are in

// A record of one tree and the key of the record it is in.
struct Keyed {
  const TCodeOb* record = nullptr;
  std::string parent;
};

// One tree with a key for each record (see mergetrees.h).
struct KeyedTree {
  std::unordered_map<std::string, Keyed> nodes;
  std::unordered_map<std::string, std::vector<std::string>> children;  // by the key they are in, in order
  std::vector<std::string> order;                                      // every key, top-down

  const Keyed* Find(const std::string& key) const {
    const auto it = nodes.find(key);
    return it == nodes.end() ? nullptr : &it->second;
  }
  const std::vector<std::string>& ChildrenOf(const std::string& key) const {
    static const std::vector<std::string> none;
    const auto it = children.find(key);
    return it == children.end() ? none : it->second;
  }
  void Add(const std::string& key, const TCodeOb& record, const std::string& parent) {
    nodes[key] = {&record, parent};
    children[parent].push_back(key);
    order.push_back(key);
  }
};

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

KeyedTree KeyBase(const tvrlist* base) {
  KeyedTree tree;
  if (base) KeyByPaths(*base, kTop, DocumentKeys(*base), tree);
  return tree;
}

// The keys of a side: a folder takes the key of the base folder of its path, or else
// of the base folder whose documents it holds, or else a key of its own.
class SideKeys {
 public:
  SideKeys(const tvrlist& list, const KeyedTree& base) : base_(base), documents_(DocumentKeys(list)) {
    if (!base_.nodes.empty()) Survey(list);
    Walk(list, kTop);
  }
  KeyedTree tree;

 private:
  // What matching by documents needs: the base folders' order and documents, and the
  // base paths that folders of this side have as they stand, which only they may take.
  void Survey(const tvrlist& list) {
    for (size_t i = 0; i < base_.order.size(); ++i) rank_[base_.order[i]] = i;
    for (const auto& [key, node] : base_.nodes)
      if (node.record->IsDocument())
        for (std::string up = node.parent; up != kTop; up = base_.nodes.at(up).parent) ++documentsBelow_[up];
    KeyedTree paths;
    KeyByPaths(list, kTop, documents_, paths);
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
          for (std::string up = document->parent; up != kTop; up = base_.nodes.at(up).parent) ++shared[up];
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

bool SameDocument(const TCodeOb& a, const TCodeOb& b) {
  return a.Mc == b.Mc && a.NodeStyle == b.NodeStyle && DocExtension(a) == DocExtension(b);
}

class Merger {
 public:
  Merger(const tvrlist* base, const tvrlist& ours, const tvrlist& theirs, const std::string& host)
      : hasBase_(base != nullptr),
        base_(KeyBase(base)),
        ours_(SideKeys(ours, base_).tree),
        theirs_(SideKeys(theirs, base_).tree),
        host_(host) {
    merged_.counter = std::max(CounterOf(ours), CounterOf(theirs));
  }

  MergedTree Run() {
    std::unordered_set<std::string> decided;
    for (const KeyedTree* tree : {&ours_, &theirs_, &base_})
      for (const std::string& key : tree->order)
        if (decided.insert(key).second) Decide(key);
    do KeepWhatIsKeptIn();
    while (BreakCircles());
    for (const std::string& key : order_) {
      Outcome& copy = out_.at(key);
      if (!copy.besideOf.empty()) copy.parent = out_.at(copy.besideOf).parent;
    }
    Tell();
    for (const std::string& key : order_) {
      const Outcome& out = out_.at(key);
      if (!out.present) continue;
      inFolder_[out.parent].push_back(key);
      if (!out.besideOf.empty()) copyOf_[out.besideOf] = key;
      const bool ownId = out.from == MergedNode::From::Ours || out.from == MergedNode::From::Theirs;
      const TCodeOb& record = out.from == MergedNode::From::Ours ? *out.ours : *out.theirs;
      if (ownId && record.IsDocument() && record.ID < std::numeric_limits<int32_t>::max())
        merged_.counter = std::max(merged_.counter, record.ID + 1);
    }
    merged_.top = Build(kTop);
    return std::move(merged_);
  }

 private:
  struct Outcome {
    bool present = false;
    MergedNode::From from = MergedNode::From::Ours;
    const TCodeOb* ours = nullptr;
    const TCodeOb* theirs = nullptr;
    std::string name;
    std::string parent;
    bool renamedAsTheirs = false;
    bool movedAsTheirs = false;
    std::string besideOf;  // a copy: the key of the document it stands beside
    std::vector<std::string> notes;
  };

  Outcome& Add(const std::string& key) {
    order_.push_back(key);
    return out_[key];
  }

  static bool Changed(const Keyed& base, const Keyed& side) {
    return side.record->Mc != base.record->Mc || side.parent != base.parent;
  }

  void Decide(const std::string& key) {
    const Keyed* base = base_.Find(key);
    const Keyed* ours = ours_.Find(key);
    const Keyed* theirs = theirs_.Find(key);
    Outcome& out = Add(key);
    if (theirs) out.theirs = theirs->record;
    if (ours) {
      out.ours = ours->record;
      out.name = ours->record->Mc;
      out.parent = ours->parent;
      out.present = true;
      if (theirs && base) return ChangedOnBoth(key, out, *base, *ours, *theirs);
      if (theirs) return AddedOnBoth(key, out, *theirs);
      if (!base) return;
      out.present = Changed(*base, *ours);
      if (out.present) out.notes.push_back("对方删除了" + Quoted(out.name) + "，本机改过：保留");
    } else if (theirs && (!base || Changed(*base, *theirs))) {
      TakeTheirs(key, out, MergedNode::From::Theirs);
      if (base) out.notes.push_back("本机删除了" + Quoted(out.name) + "，对方改过：恢复");
    }
  }

  void ChangedOnBoth(const std::string& key, Outcome& out, const Keyed& base, const Keyed& ours, const Keyed& theirs) {
    const std::string& was = base.record->Mc;
    const std::string& ourName = ours.record->Mc;
    const std::string& theirName = theirs.record->Mc;
    if (theirName != was && ourName == was) {
      out.name = theirName;
      out.renamedAsTheirs = true;
    } else if (theirName != was && theirName != ourName) {
      if (ours.record->IsDocument())
        KeepTheirsBeside(key, out);
      else
        out.notes.push_back("两边给文件夹" + Quoted(was) + "起了不同的名字：用本机的" + Quoted(ourName));
    }
    if (theirs.parent != base.parent && ours.parent == base.parent) {
      out.parent = theirs.parent;
      out.movedAsTheirs = true;
    } else if (theirs.parent != base.parent && theirs.parent != ours.parent) {
      out.notes.push_back("两边把" + Quoted(ourName) + "移到了不同的地方：按本机的位置");
    }
  }

  void AddedOnBoth(const std::string& key, Outcome& out, const Keyed& theirs) {
    if (!out.ours->IsDocument() || SameDocument(*out.ours, *theirs.record)) return;
    // With a base, two machines gave one id to two new documents; without one, the
    // records of one id are taken for one document, named differently.
    if (hasBase_)
      TakeTheirs(key, Add(key + "r"), MergedNode::From::Renumbered);
    else
      KeepTheirsBeside(key, out);
  }

  void TakeTheirs(const std::string& key, Outcome& out, MergedNode::From from) {
    const Keyed& theirs = *theirs_.Find(key);
    out.present = true;
    out.from = from;
    out.theirs = theirs.record;
    out.name = theirs.record->Mc;
    out.parent = theirs.parent;
  }

  void KeepTheirsBeside(const std::string& key, const Outcome& out) {
    Outcome& copy = Add(key + "c");
    copy.present = true;
    copy.from = MergedNode::From::Copy;
    copy.ours = out.ours;
    copy.theirs = out.theirs;
    copy.name = ConflictCopyName(out.theirs->Mc, host_);
    copy.besideOf = key;
  }

  // Every folder that something kept is in is kept: one deleted on one side comes
  // back as the other side has it.
  void KeepWhatIsKeptIn() {
    for (const std::string& key : order_) {
      if (!out_.at(key).present) continue;
      for (std::string up = out_.at(key).parent; up != kTop;) {
        Outcome& folder = out_.at(up);
        if (folder.present) break;
        if (folder.ours) {
          folder.present = true;
          folder.notes.push_back("对方删除了" + Quoted(folder.name) + "，但其中有要保留的节点：保留");
        } else {
          TakeTheirs(up, folder, MergedNode::From::Theirs);
          folder.notes.push_back("本机删除了" + Quoted(folder.name) + "，但其中有要保留的节点：恢复");
        }
        up = folder.parent;
      }
    }
  }

  // Moves taken from both sides may put two folders into each other: the moves of
  // theirs on such a circle give way to ours' places. Whether one gave way.
  bool BreakCircles() {
    enum State { Unseen, OnTheWay, Done };
    std::unordered_map<std::string, State> state;
    bool broken = false;
    for (const std::string& key : order_) {
      std::vector<std::string> way;
      std::string at = key;
      while (at != kTop && out_.at(at).present && state[at] == Unseen) {
        state[at] = OnTheWay;
        way.push_back(at);
        at = out_.at(at).parent;
      }
      if (at != kTop && state[at] == OnTheWay)
        for (auto it = std::find(way.begin(), way.end(), at); it != way.end(); ++it) {
          Outcome& out = out_.at(*it);
          if (!out.movedAsTheirs) continue;
          out.parent = ours_.Find(*it)->parent;
          out.movedAsTheirs = false;
          out.notes.push_back("两边的移动互相矛盾：" + Quoted(out.name) + "按本机的位置");
          broken = true;
        }
      for (const std::string& passed : way) state[passed] = Done;
    }
    return broken;
  }

  void Tell() {
    MergeCounts& counts = merged_.counts;
    std::vector<std::string>& lines = merged_.lines;
    if (!hasBase_) lines.push_back("没有找到两边共同的保存：按编号和名称合并，不删除任何节点");
    for (const std::string& key : order_) {
      const Outcome& out = out_.at(key);
      if (!out.present) {
        if (out.ours) {
          ++counts.deleted;
          lines.push_back("删除" + Quoted(out.ours->Mc));
        }
      } else if (out.from == MergedNode::From::Ours) {
        if (out.renamedAsTheirs) lines.push_back("改名" + Quoted(out.ours->Mc) + "为" + Quoted(out.name));
        if (out.movedAsTheirs) lines.push_back("移动" + Quoted(out.name));
        if (out.renamedAsTheirs || out.movedAsTheirs) ++counts.changed;
      } else if (out.from == MergedNode::From::Theirs) {
        ++counts.added;
        lines.push_back("新增" + Quoted(out.name));
      } else if (out.from == MergedNode::From::Renumbered) {
        ++counts.renumbered;
        lines.push_back("新增" + Quoted(out.name) + "：编号 " + std::to_string(out.theirs->ID) +
                        " 两边都用了，对方的换用新编号");
      } else {
        ++counts.keptBoth;
        lines.push_back("两边都改了" + Quoted(out.ours->Mc) + "：对方的另存为" + Quoted(out.name));
      }
      lines.insert(lines.end(), out.notes.begin(), out.notes.end());
    }
  }

  // Whether a side put the base's records in the folder in another order.
  bool Reordered(const KeyedTree& side, const std::string& folder) const {
    const std::vector<std::string>& was = base_.ChildrenOf(folder);
    const std::unordered_set<std::string> inBase(was.begin(), was.end());
    std::vector<std::string> now;
    for (const std::string& key : side.ChildrenOf(folder))
      if (inBase.count(key)) now.push_back(key);
    const std::unordered_set<std::string> stayed(now.begin(), now.end());
    std::vector<std::string> before;
    for (const std::string& key : was)
      if (stayed.count(key)) before.push_back(key);
    return now != before;
  }

  // The merged records of a folder in order: as the side that reordered it has them
  // (ours when both or neither did), the others each after the record it follows on
  // its own side, a copy just after its original.
  std::vector<std::string> Ordered(const std::string& folder) const {
    const auto found = inFolder_.find(folder);
    if (found == inFolder_.end()) return {};
    const std::unordered_set<std::string> here(found->second.begin(), found->second.end());
    const bool theirsFirst = Reordered(theirs_, folder) && !Reordered(ours_, folder);
    const KeyedTree& first = theirsFirst ? theirs_ : ours_;
    const KeyedTree& second = theirsFirst ? ours_ : theirs_;
    std::unordered_set<std::string> placed;
    std::vector<std::string> skeleton;
    std::unordered_map<std::string, std::vector<std::string>> after;  // kTop: before all
    const auto entries = [&](const std::string& key) {
      std::vector<std::string> keys;
      for (const std::string& entry : {key, key + "r"})
        if (here.count(entry)) keys.push_back(entry);
      return keys;
    };
    for (const std::string& key : first.ChildrenOf(folder))
      for (const std::string& entry : entries(key))
        if (placed.insert(entry).second) skeleton.push_back(entry);
    std::unordered_map<std::string, size_t> at;
    for (size_t i = 0; i < skeleton.size(); ++i) at[skeleton[i]] = i;
    std::unordered_set<std::string> known;  // what the second side has here
    for (const std::string& key : second.ChildrenOf(folder))
      for (const std::string& entry : entries(key)) known.insert(entry);
    // Past the first side's own records after the anchor: each side's additions stay together.
    const auto behind = [&](std::string anchor) {
      if (anchor != kTop && !at.count(anchor)) return anchor;
      for (size_t i = anchor == kTop ? 0 : at.at(anchor) + 1; i < skeleton.size() && !known.count(skeleton[i]); ++i)
        anchor = skeleton[i];
      return anchor;
    };
    std::string anchor = kTop;
    for (const std::string& key : second.ChildrenOf(folder))
      for (const std::string& entry : entries(key)) {
        if (placed.insert(entry).second) after[behind(anchor)].push_back(entry);
        anchor = entry;
      }
    for (const std::string& key : found->second)
      if (out_.at(key).besideOf.empty() && placed.insert(key).second) skeleton.push_back(key);

    std::vector<std::string> ordered;
    std::vector<std::string> stack(skeleton.rbegin(), skeleton.rend());
    stack.push_back(kTop);
    while (!stack.empty()) {
      const std::string key = std::move(stack.back());
      stack.pop_back();
      if (key != kTop) {
        ordered.push_back(key);
        if (const auto copy = copyOf_.find(key); copy != copyOf_.end()) ordered.push_back(copy->second);
      }
      if (const auto next = after.find(key); next != after.end())
        for (auto it = next->second.rbegin(); it != next->second.rend(); ++it) stack.push_back(*it);
    }
    return ordered;
  }

  std::vector<size_t> Build(const std::string& folder) {
    std::vector<size_t> indices;
    const std::vector<std::string> keys = Ordered(folder);
    for (const std::string& key : keys) {
      const Outcome& out = out_.at(key);
      indices.push_back(merged_.nodes.size());
      merged_.nodes.push_back({out.from, out.ours, out.theirs, out.name, {}});
    }
    for (size_t i = 0; i < keys.size(); ++i) {
      std::vector<size_t> children = Build(keys[i]);
      merged_.nodes[indices[i]].children = std::move(children);
    }
    return indices;
  }

  const bool hasBase_;
  const KeyedTree base_;
  const KeyedTree ours_;
  const KeyedTree theirs_;
  const std::string host_;
  std::unordered_map<std::string, Outcome> out_;
  std::vector<std::string> order_;  // every key decided, in the order the lines tell them
  std::unordered_map<std::string, std::vector<std::string>> inFolder_;  // present keys by their folder
  std::unordered_map<std::string, std::string> copyOf_;                 // a copy's key by its original's
  MergedTree merged_;
};

}  // namespace

std::string ConflictCopyName(const std::string& name, const std::string& host) {
  return name + " (冲突副本 " + host + ")";
}

MergedTree MergeTrees(const tvrlist* base, const tvrlist& ours, const tvrlist& theirs, const std::string& host) {
  return Merger(base, ours, theirs, host).Run();
}
