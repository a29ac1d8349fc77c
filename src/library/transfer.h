// Nodes carried from one place to another: copy and paste inside the open library,
// drops inside its tree, and copies brought in from a second library. A paste and
// a copy from another library are true copies: new ids handed out top-down and a
// copy of every document file; a drop inside the tree keeps names, ids and files.
#pragma once

#include <string>

#include "store/records.h"

class Library;

// What a copy leaves for a later paste: a deep copy of the node and the document
// folder its files lie in. It outlives the library it was copied from.
struct Clipboard {
  TVrObPtr node;
  std::string folder;
  const TCodeOb* Node() const { return dynamic_cast<const TCodeOb*>(node.get()); }
};

// Fills the clipboard with a copy of the record from the library.
void CopyToClipboard(Clipboard& clip, const Library& lib, const TCodeOb& record);

// A copy of the clipboard's node before index at of list (last for at < 0), with
// new ids and copies of its files. Null when the clipboard holds nothing.
TCodeOb* Paste(Library& lib, const Clipboard& clip, tvrlist& list, int at);

// Moves the record at index from of fromList into toList: before the record `before`
// (which must be in toList) or last when that is null. With keepOriginal the record
// stays where it was too, and both name the same files. A drop into the dragged node
// itself or below it is refused (null).
TCodeOb* MoveByDrop(Library& lib, tvrlist& fromList, int from, tvrlist& toList, const TVrOb* before, bool keepOriginal);

// A copy of a node of another library (the whole library as one folder named after
// it when node is null), last in list, with new ids and copies of its files.
TCodeOb* CopyFromLibrary(Library& lib, const Library& source, const TCodeOb* node, tvrlist& list);
