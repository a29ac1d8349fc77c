// Where records put onto another record go: a paste, a drop, an import or a copy
// from another library aimed at a node of the tree. Every such command asks here,
// so that the rule of folders and documents holds alike for all of them.
#pragma once

#include <optional>

#include "store/records.h"

// A place among the records: before index `at` of the children of folder (the top
// level for a null folder), last for a negative at.
struct Place {
  TCodeOb* folder = nullptr;
  int at = -1;
};

// What a document aimed at means: a paste or a drop inside the tree goes just
// before it; a file or a node of another library goes last into its folder.
enum class OntoDocument { Before, LastInItsFolder };

// Where a record put onto target goes, target being the record at index of the
// children of folder (the top level for a null folder): a folder takes it last
// inside itself, a document as the rule says. None for a target of another class,
// which holds no children.
std::optional<Place> PlaceOnto(TCodeOb* folder, int index, TVrOb* target, OntoDocument rule);
