// What the benchmarks share: the median of measured times and a way to build
// libraries of records in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/fsops.h"
#include "store/records.h"

// Makes the folder, or ends the benchmark saying why.
inline void MakeFolder(const std::string& path) {
  if (CreateFolder(path)) return;
  std::fprintf(stderr, "%s\n", LastFileError().c_str());
  std::exit(1);
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Adds a record to the list: a folder (with its empty child list) or a document.
inline TCodeOb& AddNode(tvrlist& list, const std::string& mc, int32_t id, TDocType kind) {
  auto ob = std::make_unique<TCodeOb>();
  ob->Mc = mc;
  ob->ID = id;
  ob->NodeStyle = kind;
  if (kind == DtFolder) ob->ChildList = std::make_unique<TCodeList>();
  TCodeOb& added = *ob;
  list.AddOb(std::move(ob));
  return added;
}
