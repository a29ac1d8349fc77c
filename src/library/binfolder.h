// What both recycle bins share (a library's bin of nodes, recyclebin.h, and the bin
// of deleted libraries, librarybin.h): each item is a folder of its own in the bin's
// folder, named after the time of the deletion so that names sort by it.
#pragma once

#include <string>
#include <vector>

// A name for a new item in bin: "YYYYMMDD-HHMMSS-NNNN", not yet taken.
std::string NewBinItemId(const std::string& bin);
// Whether the name may stand for an item: one folder name of the bin, not one of its
// own hidden folders. Names from outside are checked with it before any use.
bool IsBinItemId(const std::string& id);
// The items of bin, the newest first.
std::vector<std::string> BinItemIds(const std::string& bin);
// Removes every item of bin; false when one could not be removed.
bool RemoveBinItems(const std::string& bin);
// Now as the bins show it: "2026-12-15 13:02".
std::string BinTimeNow();
