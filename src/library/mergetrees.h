// Three trees of one library merged by node: the tree as it stands here (ours),
// another copy's (theirs, from a conflict copy of the library file), and the last
// save both descend from (the base). The merge only decides; librarymerge.h reads
// the trees and carries the decision out on the open library.
//
// Which node is which across the trees (mergekeys.h):
// - a document by its id, the first, second... record of that id in the tree's
//   top-down order (two records of one id name one file);
// - a folder (folders carry no id) by its path of names from the top, the first,
//   second... folder of that name among its siblings. A folder of a side whose path
//   the base lacks is the base folder whose documents it holds (the most of them for
//   the fewest others), so that a folder renamed or moved on one side takes the
//   documents the other side added to it along; one that holds none of the base's
//   documents is a new folder.
//
// What each node becomes:
// - added on one side: kept; added on both: one node when they agree (same id, name
//   and kind of file), else, with a base, two documents that the two machines gave
//   one id: theirs takes a new id; without a base, one document changed on both.
// - renamed or moved on one side only: takes that change; on both, differently:
//   a document keeps ours and gets theirs beside it as a copy named
//   "NAME (冲突副本 HOST)" with an id of its own; a folder keeps ours' name, and a
//   node moved to two places stays where ours has it. The order among siblings is
//   the side's that changed it.
// - deleted on one side and unchanged on the other: deleted; changed on the other
//   (renamed, moved, or a folder something is kept in): kept as changed.
// - without a base nothing is deleted: a node missing on one side is one added on
//   the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/records.h"

// What the merge does to ours, node by node.
struct MergeCounts {
  int added = 0;       // nodes brought in from theirs
  int changed = 0;     // nodes of ours renamed or moved as theirs has them
  int deleted = 0;     // nodes of ours deleted as theirs deleted them
  int keptBoth = 0;    // documents changed differently on both sides: theirs kept as a copy
  int renumbered = 0;  // documents new on both sides under one id: theirs takes a new one

  bool operator==(const MergeCounts&) const = default;
};

// One node of the merged tree.
struct MergedNode {
  enum class From {
    Ours,        // ours' record, named `name`
    Theirs,      // theirs' record brought in under its own id
    Renumbered,  // theirs' record brought in under a new id
    Copy,        // theirs' record beside ours' (`ours`), named `name`, under a new id
  };
  From from = From::Ours;
  const TCodeOb* ours = nullptr;
  const TCodeOb* theirs = nullptr;
  std::string name;
  std::vector<size_t> children;  // a folder's, in order: indices into MergedTree::nodes
};

struct MergedTree {
  std::vector<MergedNode> nodes;
  std::vector<size_t> top;  // the top level, in order
  // The id counter: at least what either side's gave, above every id kept.
  int32_t counter = 0;
  MergeCounts counts;
  // What the merge does, a line a node, in the tree's order, for the question.
  std::vector<std::string> lines;
};

// The name of theirs' document kept beside ours: "NAME (冲突副本 HOST)".
std::string ConflictCopyName(const std::string& name, const std::string& host);

// base null: no common save is known, and the nodes are matched by ids and names alone.
// The merged tree points into ours and theirs, which must outlive it.
MergedTree MergeTrees(const tvrlist* base, const tvrlist& ours, const tvrlist& theirs, const std::string& host);
