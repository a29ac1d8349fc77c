// What an open library's history makes of the conflict copies a synchroniser left in
// its document folder (conflictcopies.h):
//
// - A document changed on two machines while apart: the copy's content becomes a
//   version of the document, labelled "冲突副本 DEVICE TIME" (ConflictLabel), so that
//   it is shown, opened and restored as any other. The document's own file stays as
//   the synchroniser left it and its content stays the newest version; the copy
//   stays too. Taken in again, a content the history holds makes no version.
// - The history's index changed on two machines: the copy (the other machine's
//   index) is joined into the index (VersionStore::Join), and removed once the index
//   on disk holds all of it.
//
// A read-only library takes nothing in: it writes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/conflictcopies.h"

class Library;

struct TakenCopy {
  enum class Outcome {
    Kept,        // a new version k of document id
    KeptBefore,  // version k of document id held its content already
    Joined,      // the index copy is joined and removed
    Waiting,     // the index copy is joined as far as it can be and stays (why says why)
    NotTaken,    // a copy of no document of the library, or a read-only library
    Failed,      // it could not be read or kept (why says why); nothing changed
  };
  ConflictCopy copy;
  Outcome outcome = Outcome::Failed;
  int32_t id = 0;
  int32_t k = 0;
  std::string why;
};

// A document's copy: the document is the one whose file is the copy's original.
TakenCopy TakeInDocumentCopy(Library& lib, const ConflictCopy& copy);

// A copy of the history's index.
TakenCopy JoinHistoryCopy(Library& lib, const ConflictCopy& copy);

// Every copy of the library's history index, then of its documents, as found now
// (FindLibraryConflictCopies), each with what became of it. Copies of the library
// file are left to the merge of library files, and not answered.
std::vector<TakenCopy> TakeInConflictCopies(Library& lib);
