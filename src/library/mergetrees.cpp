/*
 * Merges three keyed trees node by node into one flat MergedTree. Merger keys the base, then ours
 * and theirs against it, and decides each key once into an Outcome. It then alternates between
 * keeping folders that hold kept nodes and breaking parent circles, until a pass breaks none, and
 * tells the result as lines and counts. Only after that does it index the present keys by folder,
 * raise the id counter and build the node array from the top down. Each folder's children are
 * ordered from both sides' orders.
 */
#include "library/mergetrees.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "library/docfiles.h"
#include "library/history.h"
#include "library/mergekeys.h"

namespace {

// Two records under one key count as one document when name, node style and extension all match;
// AddedOnBoth then keeps a single node.
bool SameDocument(const TCodeOb& a, const TCodeOb& b) {
  return a.Mc == b.Mc && a.NodeStyle == b.NodeStyle && DocExtension(a) == DocExtension(b);
}

// Run moves merged_ out, so a Merger serves one run, as MergeTrees uses it.
class Merger {
 public:
  Merger(const tvrlist* base, const tvrlist& ours, const tvrlist& theirs, const std::string& host)
      : hasBase_(base != nullptr),
        base_(KeyBase(base)),
        ours_(KeySide(ours, base_)),
        theirs_(KeySide(theirs, base_)),
        host_(host) {
    // The counter starts at the larger side's; Run later raises it past every id kept as it is, so
    // ids handed out from it meet none of them.
    merged_.counter = std::max(CounterOf(ours), CounterOf(theirs));
  }

  MergedTree Run() {
    std::unordered_set<std::string> decided;
    // Ours' top-down order comes first, then keys only theirs has, then keys only the base has.
    // The set decides each key once, so order_ follows this sequence, with any "r" or "c" entry
    // right after its own key.
    for (const KeyedTree* tree : {&ours_, &theirs_, &base_})
      for (const std::string& key : tree->order)
        if (decided.insert(key).second) Decide(key);
    // Breaking a circle puts nodes back under ours' folders, which may be absent, so keeping runs
    // again after every break; each break clears a movedAsTheirs flag, so the loop ends.
    do KeepWhatIsKeptIn();
    while (BreakCircles());
    // A copy takes its original's folder only now, after circles may have moved the original.
    for (const std::string& key : order_) {
      Outcome& copy = out_.at(key);
      if (!copy.besideOf.empty()) copy.parent = out_.at(copy.besideOf).parent;
    }
    Tell();
    for (const std::string& key : order_) {
      const Outcome& out = out_.at(key);
      if (!out.present) continue;
      // inFolder_ lists each folder's present keys in decision order; Ordered arranges them later.
      inFolder_[out.parent].push_back(key);
      if (!out.besideOf.empty()) copyOf_[out.besideOf] = key;
      // Renumbered records and copies are left out: only ids kept as they are raise the counter,
      // and the check against the largest int32_t keeps ID + 1 from overflowing. Example: kept
      // documents 5 and 9 with side counters 8 and 7 give 10.
      const bool ownId = out.from == MergedNode::From::Ours || out.from == MergedNode::From::Theirs;
      const TCodeOb& record = out.from == MergedNode::From::Ours ? *out.ours : *out.theirs;
      if (ownId && record.IsDocument() && record.ID < std::numeric_limits<int32_t>::max())
        merged_.counter = std::max(merged_.counter, record.ID + 1);
    }
    merged_.top = Build(kTopKey);
    return std::move(merged_);
  }

 private:
  // What one key becomes; a key not present is left out of the merged tree.
  struct Outcome {
    bool present = false;
    MergedNode::From from = MergedNode::From::Ours;
    const TCodeOb* ours = nullptr;
    const TCodeOb* theirs = nullptr;
    std::string name;
    std::string parent;
    // These two flags mark a name or folder taken from theirs; Tell reports them, and BreakCircles
    // may undo the move.
    bool renamedAsTheirs = false;
    bool movedAsTheirs = false;
    std::string besideOf;  // a copy: the key of the document it stands beside
    std::vector<std::string> notes;
  };

  // Elements of an unordered_map keep their address when others are inserted, so an Outcome
  // reference a caller holds stays valid across a further Add.
  Outcome& Add(const std::string& key) {
    order_.push_back(key);
    return out_[key];
  }

  // Renamed or moved counts as changed; a new place among the same siblings does not.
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
      // Both sides have it: ChangedOnBoth when the base does too, AddedOnBoth when the key is new
      // on both.
      if (theirs && base) return ChangedOnBoth(key, out, *base, *ours, *theirs);
      if (theirs) return AddedOnBoth(key, out, *theirs);
      // Only ours has it and the base lacks it: new on ours, kept.
      if (!base) return;
      // Theirs deleted it: kept only if ours renamed or moved it.
      out.present = Changed(*base, *ours);
      if (out.present) out.notes.push_back("对方删除了" + Quoted(out.name) + "，本机改过：保留");
    } else if (theirs && (!base || Changed(*base, *theirs))) {
      TakeTheirs(key, out, MergedNode::From::Theirs);
      if (base) out.notes.push_back("本机删除了" + Quoted(out.name) + "，对方改过：恢复");
    }
  }

  // Name and folder are settled separately. Example with base "A": ours "A" and theirs "B" gives
  // "B"; ours "C" and theirs "B" keeps "C" and, for a document, adds theirs as a copy; both "B"
  // keeps ours, which equals it. Folders are never copied.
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
    // The folder follows the same rule: a move on theirs alone is taken, two different moves keep
    // ours' place.
    if (theirs.parent != base.parent && ours.parent == base.parent) {
      out.parent = theirs.parent;
      out.movedAsTheirs = true;
    } else if (theirs.parent != base.parent && theirs.parent != ours.parent) {
      out.notes.push_back("两边把" + Quoted(ourName) + "移到了不同的地方：按本机的位置");
    }
  }

  void AddedOnBoth(const std::string& key, Outcome& out, const Keyed& theirs) {
    // Folders and matching documents become one node holding ours' record.
    if (!out.ours->IsDocument() || SameDocument(*out.ours, *theirs.record)) return;
    // With a base, two machines gave one id to two new documents; without one, the
    // records of one id are taken for one document, named differently.
    if (hasBase_)
      TakeTheirs(key, Add(key + "r"), MergedNode::From::Renumbered);
    else
      KeepTheirsBeside(key, out);
  }

  void TakeTheirs(const std::string& key, Outcome& out, MergedNode::From from) {
    // Precondition: theirs has the key, since the lookup is dereferenced as it is.
    const Keyed& theirs = *theirs_.Find(key);
    out.present = true;
    out.from = from;
    out.theirs = theirs.record;
    out.name = theirs.record->Mc;
    out.parent = theirs.parent;
  }

  // The copy carries both records and a name made from theirs' name and host_. Run fills in its
  // folder from the original's once circles are broken.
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
    // Walks up from each present node and makes every absent folder above it present, stopping at
    // the first that already is. A folder ours has comes back as ours'; one only theirs has is
    // taken with theirs' folder, and the walk goes on from there.
    for (const std::string& key : order_) {
      if (!out_.at(key).present) continue;
      for (std::string up = out_.at(key).parent; up != kTopKey;) {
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
    // Each node has one way up, so a walk from each key that marks the keys on its way finds a
    // circle when it reaches a key still on that way. Example: theirs moves folder A into B and
    // ours moves B into A; the walk from A reaches B, then A again, and A's move gives way to its
    // place in ours.
    enum State { Unseen, OnTheWay, Done };
    std::unordered_map<std::string, State> state;
    bool broken = false;
    for (const std::string& key : order_) {
      std::vector<std::string> way;
      std::string at = key;
      // A walk stops at the top, at an absent node, or at a key already walked.
      while (at != kTopKey && out_.at(at).present && state[at] == Unseen) {
        state[at] = OnTheWay;
        way.push_back(at);
        at = out_.at(at).parent;
      }
      if (at != kTopKey && state[at] == OnTheWay)
        for (auto it = std::find(way.begin(), way.end(), at); it != way.end(); ++it) {
          Outcome& out = out_.at(*it);
          if (!out.movedAsTheirs) continue;
          // Only ChangedOnBoth sets movedAsTheirs, and always with ours' record present, so this
          // lookup finds the key.
          out.parent = ours_.Find(*it)->parent;
          out.movedAsTheirs = false;
          out.notes.push_back("两边的移动互相矛盾：" + Quoted(out.name) + "按本机的位置");
          broken = true;
        }
      // Marked done, no key is walked twice in one pass.
      for (const std::string& passed : way) state[passed] = Done;
    }
    return broken;
  }

  void Tell() {
    MergeCounts& counts = merged_.counts;
    std::vector<std::string>& lines = merged_.lines;
    if (!hasBase_) lines.push_back("没有找到两边共同的保存：按编号和名称合并，不删除任何节点");
    // Lines follow order_, each node's notes right after its own line; a node of ours taken
    // unchanged adds no line.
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
    // Only the relative order of base records the side still has counts; additions and removals
    // alone do not. Example: base a, b, c and side c, a, x give now c, a and before a, c, so the
    // folder counts as reordered.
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
    // Theirs' order leads only when theirs reordered and ours did not.
    const bool theirsFirst = Reordered(theirs_, folder) && !Reordered(ours_, folder);
    const KeyedTree& first = theirsFirst ? theirs_ : ours_;
    const KeyedTree& second = theirsFirst ? ours_ : theirs_;
    std::unordered_set<std::string> placed;
    std::vector<std::string> skeleton;
    std::unordered_map<std::string, std::vector<std::string>> after;  // kTopKey: before all
    // A key's entries here are itself and then its renumbered twin, so the twin follows it.
    const auto entries = [&](const std::string& key) {
      std::vector<std::string> keys;
      for (const std::string& entry : {key, key + "r"})
        if (here.count(entry)) keys.push_back(entry);
      return keys;
    };
    // The skeleton is the leading side's present entries in its order.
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
      if (anchor != kTopKey && !at.count(anchor)) return anchor;
      // Example: first side a, x, b and second a, y, b, where x and y are new on one side each;
      // from anchor a this skips x, which the second lacks, so y hangs after x, giving a, x, y, b.
      for (size_t i = anchor == kTopKey ? 0 : at.at(anchor) + 1; i < skeleton.size() && !known.count(skeleton[i]); ++i)
        anchor = skeleton[i];
      return anchor;
    };
    std::string anchor = kTopKey;
    for (const std::string& key : second.ChildrenOf(folder))
      for (const std::string& entry : entries(key)) {
        // A second-side entry not yet placed hangs after the one before it on that side; behind
        // returns an anchor outside the skeleton as it is, so such entries chain.
        if (placed.insert(entry).second) after[behind(anchor)].push_back(entry);
        anchor = entry;
      }
    // Present entries neither side lists here go last, in decision order; copies are skipped since
    // each is emitted after its original.
    for (const std::string& key : found->second)
      if (out_.at(key).besideOf.empty() && placed.insert(key).second) skeleton.push_back(key);

    std::vector<std::string> ordered;
    // Depth-first emission: kTopKey, pushed last, is popped first so entries hung before all come
    // out front. Each key is followed by its copy, then by what hangs after it, pushed in reverse
    // so it pops in order.
    std::vector<std::string> stack(skeleton.rbegin(), skeleton.rend());
    stack.push_back(kTopKey);
    while (!stack.empty()) {
      const std::string key = std::move(stack.back());
      stack.pop_back();
      if (key != kTopKey) {
        ordered.push_back(key);
        if (const auto copy = copyOf_.find(key); copy != copyOf_.end()) ordered.push_back(copy->second);
      }
      if (const auto next = after.find(key); next != after.end())
        for (auto it = next->second.rbegin(); it != next->second.rend(); ++it) stack.push_back(*it);
    }
    return ordered;
  }

  // A folder's nodes are pushed together before any of their children, so siblings sit side by
  // side in nodes.
  std::vector<size_t> Build(const std::string& folder) {
    std::vector<size_t> indices;
    const std::vector<std::string> keys = Ordered(folder);
    for (const std::string& key : keys) {
      const Outcome& out = out_.at(key);
      indices.push_back(merged_.nodes.size());
      merged_.nodes.push_back({out.from, out.ours, out.theirs, out.name, {}});
    }
    for (size_t i = 0; i < keys.size(); ++i) {
      // The children go into a local first: the recursive call grows merged_.nodes, which may move
      // its elements.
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
