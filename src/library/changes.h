// The smallest changes of a library's records and document files. Every operation
// of the core changes the library through these alone: each makes its change and
// files it in the step being recorded (history.h), so that the step can be undone,
// and tells the library's record listener (library.h), as do their undo and redo.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "store/records.h"

class Library;
class VersionStore;
class Change;

// Puts the record into the list before index at (last for at < 0).
TCodeOb* PlaceRecord(Library& lib, tvrlist& list, int at, std::unique_ptr<TCodeOb> record);
// Takes the record at index out of the list; an undo puts it back there.
void RemoveRecord(Library& lib, tvrlist& list, int index);
// The record at from ends at index to.
void MoveRecord(Library& lib, tvrlist& list, int from, int to);
void SetRecordName(Library& lib, TCodeOb& record, const std::string& name);
void SetRecordId(Library& lib, TCodeOb& record, int32_t id);

// A copy of a document that got a new id starts with the original's history, from
// the library's own (from null) or another library's, or only the versions of the
// file named onlyFile (VersionStore::CopyHistory); an undo forgets it again.
void CopyVersions(Library& lib, std::shared_ptr<const VersionStore> from, int32_t fromId, int32_t toId,
                  const std::string& onlyFile = "");

// The children of a folder (the top level for null); a folder without a child list
// gets an empty one.
tvrlist& ChildrenOf(Library& lib, TCodeOb* folder);

// The list operations beneath the changes above, each told to the record listener
// and recorded nowhere: for the changes' own undo and redo, and for changes that
// keep their own (recyclebin.cpp).
TVrOb& PutInList(Library& lib, tvrlist& list, int at, TVrObPtr record);
TVrObPtr TakeFromList(Library& lib, tvrlist& list, int index);
void MoveInList(Library& lib, tvrlist& list, int from, int to);
// Tells the record listener that the record's name, id or child list changed.
void TellChanged(Library& lib, TCodeOb& record);

// Copies a file into the library's document folder at path. A file already at path
// is moved aside first (an undo brings it back). False when the copy failed; the
// library is then as before.
bool CopyFileIn(Library& lib, const std::string& from, const std::string& path);
// Renames a file of the document folder.
bool RenameFileIn(Library& lib, const std::string& from, const std::string& to);
// Moves a file or folder of the document folder aside into the history's held
// folder, where it stays until the history ends: what a discard or an undo may
// still need is never destroyed at once. False when it could not be moved.
bool SetAside(Library& lib, const std::string& path);

// The id counter as it stands: none while the library has no attribute object.
using CounterState = std::optional<int32_t>;
CounterState CounterOf(Library& lib);
// The change from before to the counter as it stands now, null when it did not change.
std::unique_ptr<Change> CounterChange(Library& lib, CounterState before);

// Moves a file, creating the target's folder; false (the file staying) when it cannot.
bool MoveFileTo(const std::string& from, const std::string& to);
// MoveFileTo for undo and redo, which go on with the records when a file stays:
// the user is told where it is.
void MoveFileOrTell(const std::string& from, const std::string& to);
