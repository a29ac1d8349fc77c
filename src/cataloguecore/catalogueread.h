// Reading a data folder's catalogue, XxkList.mrv, the same way for the Catalogue
// (catalogue.h) and for varnel-tool. Entries are TGcOb records (name, CreDate); a
// library itself is NAME.xxk beside the list.
#pragma once

#include <memory>
#include <string>

#include "platform/filestamp.h"
#include "store/records.h"

struct CatalogueRead {
  std::unique_ptr<TGcList> list;  // never null
  FileStamp stamp;                // of the catalogue file, taken before it was read
  std::string damage;             // why the file could not be read; empty when it could
};

// Reads dataDir's catalogue (dataDir ends in "/"). No file gives an empty list. A
// file that cannot be read (damaged, its password refused, a class unknown) gives
// the list made anew from the library files, and damage says why; the file itself
// is left where it is, for the caller to keep aside.
CatalogueRead ReadCatalogue(const std::string& dataDir);

// The catalogue made anew from the library files of the data folder, by name: each
// usable NAME.xxk an entry, dated by the file's last change.
std::unique_ptr<TGcList> CatalogueFromLibraryFiles(const std::string& dataDir);
