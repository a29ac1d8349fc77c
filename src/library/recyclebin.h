// The library's recycle bin: a deleted node goes there with everything below it and
// its document files, and can be put back. The bin is the folder Library::BinFolder()
// inside the document folder, so it travels with the library when the folder is
// renamed, exported or backed up; the library file never mentions it.
//
// One item a deletion, each a folder of its own in the bin:
//   item.ini   name, kind, the folder path it came from, when, how many documents,
//              and the place it was taken from ([Origin]: index and name per level);
//              names kept exactly, blanks at their ends and line breaks too
//              (IniFile::SetText)
//   node.xxk   the node and everything below it, a store file of one record
//   files/     the document files that went with it, under their own names
// An item is written before its files move in, so a kill in between leaves no file
// out of sight.
#pragma once

#include <string>
#include <vector>

#include "store/records.h"

class Library;

struct BinItem {
  std::string id;    // the item's folder name in the bin
  std::string name;  // the deleted node's name
  TDocType kind = DtFolder;
  std::string text;     // the node's Text: the extension of a document's file (docfiles.h)
  std::string path;     // the folder it was in: "甲 / 财务"
  std::string deleted;  // when: "2026-12-15 13:02"
  int documents = 0;    // documents in it, the node itself included
};

// The bin's items, the newest first.
std::vector<BinItem> ListBin(const Library& lib);

// Moves the record at index of list with everything below it into the bin, with its
// document files: those that records elsewhere still name stay, and the item keeps a copy.
void MoveToBin(Library& lib, tvrlist& list, int index);

// Moves a file of the document folder that no record names (an orphan the check
// finds) into the bin as the document it would be: named after the file, with an id
// from the counter and its file renamed to match, put at the top level and deleted
// as one step. 还原 brings it back as that document; an undo leaves the file where
// and as it was. False when the file is not there, is named by a record, cannot
// stand as a document (told) or could not go into the bin (told).
bool MoveOrphanToBin(Library& lib, const std::string& fileName);

// Puts an item back at the end of the folder it came from (found by its place and
// name at each level), or at the top level when that folder is gone. Documents
// whose id is taken in the library get new ids, and their files the names that go
// with them; a document whose file the item lacks shares the library's file of its
// name, or takes a copy from another item that keeps it. The record put back, null
// when the item cannot be read.
TCodeOb* RestoreFromBin(Library& lib, const std::string& itemId);

// The file of that name as an item of the bin other than exceptItem keeps it, empty
// when none does.
std::string FileKeptInBin(const Library& lib, const std::string& fileName, const std::string& exceptItem = "");

// Destroys an item with its files, or every item, as one step: until the history
// ends they wait where an undo or a discard of unsaved changes finds them. False
// when something could not be removed.
bool PurgeFromBin(Library& lib, const std::string& itemId);
bool EmptyBin(Library& lib);
