// Folder and document operations on the open library: new and inserted folders,
// imported files, blank documents from the templates, rename, delete into the
// recycle bin, and moves among siblings. Each changes the records and the document
// files together as one step of the undo history, marks the library changed, tells
// a failure through the prompts seam and answers the record it made (null when
// nothing changed).
//
// A folder is given as its record, null for the top level (the library's own list);
// a place among siblings as the list and the index.
#pragma once

#include <string>
#include <vector>

#include "library/changes.h"
#include "store/records.h"

class Library;

// A folder named name, last in folder (with an empty child list) or before index at
// of list (without one). A name of blanks only is refused silently, one holding "/"
// with a message.
TCodeOb* AddFolder(Library& lib, TCodeOb* folder, const std::string& name);
TCodeOb* InsertFolder(Library& lib, tvrlist& list, int at, const std::string& name);

// A copy of the file (of any kind) as a new document, last in folder or before index
// at of list. Refused with a message when its name cannot stand as a document's or
// the file cannot be copied.
TCodeOb* ImportDocument(Library& lib, TCodeOb* folder, const std::string& file);
TCodeOb* InsertDocument(Library& lib, tvrlist& list, int at, const std::string& file);
// The chosen files of sourceDir (file names only), each imported last into folder in
// order, each under the counter's id. Stops at the first copy that fails, with a message.
std::vector<TCodeOb*> ImportBatch(Library& lib, TCodeOb* folder, const std::string& sourceDir,
                                  const std::vector<std::string>& fileNames);

// A new document of that kind made from the template: last in folder (the record
// stays when the copy fails, with a message) or before index at of list (nothing
// made when the copy fails).
// A blank document is a copy of the template and takes its extension.
TCodeOb* AddBlankDocument(Library& lib, TCodeOb* folder, TDocType kind, const std::string& name,
                          const std::string& templateFile);
TCodeOb* InsertBlankDocument(Library& lib, tvrlist& list, int at, TDocType kind, const std::string& name,
                             const std::string& templateFile);

// Renames a record and its document file. An empty or refused name changes nothing
// (false). A file that cannot follow the new name keeps the old name for both, with a
// message (false). A file another record still names stays for it: this record takes
// a new id and a copy.
bool RenameNode(Library& lib, TCodeOb& record, const std::string& newName);

// Moves the record at index of list with everything below it, and their document
// files, into the recycle bin (recyclebin.h); files that records elsewhere in the
// library still name stay.
void DeleteNode(Library& lib, tvrlist& list, int index);

// Moves the record at index from one place up (step -1) or down (+1) among its
// siblings; false at either end.
bool MoveNode(Library& lib, tvrlist& list, int from, int step);
