// When the history of a library's documents (versionstore.h) takes a version, and
// from where: before a document opens in its program (Open), when a watcher notices
// its file changed (Change), in a sweep of every document (Sweep), before Pellico
// writes over a document's file itself (Restore), and before each save replaces the
// library file (Save, in Library::Save). A read-only library captures nothing, since
// a capture writes into its document folder. A failed capture stops nothing: the
// history is kept beside the documents, never instead of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/versionindex.h"
#include "store/records.h"

class Library;

// The id of the library file's own versions.
constexpr int32_t kLibraryVersionId = 0;

// The document whose history is kept under id: the first of that id in the tree's
// top-down order; null for none (and for the library's own id).
const TCodeOb* VersionedDocument(const Library& lib, int32_t id);

// Before the document opens in its program: its content, unless that is already
// the newest version.
void CaptureBeforeOpen(Library& lib, const TCodeOb& record);

// Every document whose file's stamp moved since it was last read: the documents
// that took a new version, in the tree's top-down order. The index is written once.
std::vector<const TCodeOb*> SweepVersions(Library& lib);
// The same in steps, for a window that must not wait: the files a sweep looks at
// (each once, none for a read-only library), and one step, true when the file took a
// new version. Steps within a VersionStore::Batch write the index once.
struct SweepItem {
  int32_t id;
  std::string file;

  bool operator==(const SweepItem&) const = default;
};
// A file of the document folder (its name there) noticed changed: the document
// whose file it is, to be captured; nothing for any other file, or in a read-only
// library.
std::optional<SweepItem> ChangedDocumentFile(const Library& lib, const std::string& fileName);
std::vector<SweepItem> SweepOrder(Library& lib);
bool SweepOne(Library& lib, const SweepItem& item);

// The file an office lock file of the document folder stands for, among the
// folder's file names: LibreOffice's ".~lock.NAME#" and MS Office's "~$NAME", where
// Word leaves out the first one or two characters of a longer name ("~$同报告_12.docx"
// for "合同报告_12.docx"). The name itself when it is no lock file, or when no file
// of the folder fits it.
std::string DocumentOfLockFile(const std::string& name, const std::vector<std::string>& folderFiles);

// Before the core writes over a document's file at path: its content, under the
// id its name gives. A file that is no document's takes nothing.
void CaptureBeforeOverwrite(Library& lib, const std::string& path);

// Puts version k of the document back as its file, what the file holds now kept as
// a version first. False, with the reason in why, when the library is read-only, the
// id is no document's or the version cannot be read.
bool RestoreVersion(Library& lib, int32_t id, int32_t k, std::string& why);
