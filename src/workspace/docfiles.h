// The document file rule and the id allocation shared by every workspace command.
// A document's file is <library folder> + Mc + "_" + ID + ".doc" or ".xls"; all
// documents of a library lie flat in its one folder. A name that cannot stand as a
// file inside that folder (it holds "/", or the file name would be too long) gives
// no file: such a document has no file, and nothing outside the folder is touched.
#pragma once

#include <cstdint>
#include <string>

#include "store/records.h"

// ".doc" for DtDoc, ".xls" for DtXls, empty for a folder.
std::string DocExtension(TDocType kind);

// libFolder is a full folder path ending in "/". Empty when there is no such file.
std::string DocFileName(const std::string& libFolder, const std::string& mc, int32_t id, TDocType kind);
// The file of a record of the open library (LibraryFolder of CurGcOb).
std::string DocFileName(const TCodeOb& ob);

// Chooses the id for a new document of the given name and kind: advances a counter
// at 0 once, then skips ids whose file already exists in libFolder. The caller
// advances the counter past the id when it keeps the document.
int32_t AllocDocId(tvrlist& root, const std::string& libFolder, const std::string& mc, TDocType kind);
