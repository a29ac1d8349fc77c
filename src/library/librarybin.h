// The recycle bin of libraries: a library deleted in the ledger goes there whole,
// its library file and its document folder (with the library's own bin inside), and
// can be put back. Each item is a folder of the application folder's
// "信息库回收站" holding item.ini (name, when, how many document files), NAME.xxk
// and NAME/. The catalogue entry is the caller's to remove and to add again.
#pragma once

#include <string>
#include <vector>

#include "library/appfolder.h"

struct LibraryBinItem {
  std::string id;       // the item's folder name in the bin
  std::string name;     // the library's name
  std::string deleted;  // when: "2026-12-15 13:02"
  int documents = 0;    // files in its document folder
  double creDate = 0;   // the date its catalogue entry had
};

// The bin's items, the newest first.
std::vector<LibraryBinItem> ListLibraryBin(const AppFolder& folders);

// Moves the library's file and document folder (those that exist) into a new item,
// keeping the date of its catalogue entry. False, with a message and nothing moved,
// when that cannot be done.
bool MoveLibraryToBin(const AppFolder& folders, const std::string& name, double creDate);

// Moves the item's library back into the data folder; its name, or empty (with a
// message, nothing moved) when a library of that name exists or the item cannot be read.
std::string RestoreLibrary(const AppFolder& folders, const std::string& itemId);

// Destroys an item, or every item; false when something could not be removed.
bool PurgeLibrary(const AppFolder& folders, const std::string& itemId);
bool EmptyLibraryBin(const AppFolder& folders);
