// Which record is which across the trees of a merge (mergetrees.h): each record of
// a tree gets a key, the same in every tree for the same node.
// - A document: "d", its id, "#", how many records of that id come before it in the
//   tree's top-down order.
// - A folder: "f", the key it is in, its name, and how many folders of that name come
//   before it there: its path of names as the base has it. A side's
//   folder whose path the base lacks takes the key of the base folder whose
//   documents it holds, or, holding none of them, its path made apart from every
//   base key (a new folder).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "store/records.h"

// The key the top level's records are in.
inline const std::string kTopKey;

// A record of one tree and the key of the record it is in.
struct Keyed {
  const TCodeOb* record = nullptr;
  std::string parent;
};

// One tree with a key for each record (see above).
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

// The base's keys; none for no base.
KeyedTree KeyBase(const tvrlist* base);
// A side's keys against the base's.
KeyedTree KeySide(const tvrlist& side, const KeyedTree& base);
