/*
 * Takes an open library's conflict copies into its history. TakeInConflictCopies finds the
 * library's copies, joins the copies of the history index first, and then takes in the document
 * copies; each yields a TakenCopy with an outcome and, where needed, a reason. A document copy's
 * content is kept as a labelled version through the library's VersionStore. An index copy is
 * joined, and its file is deleted only once the index read back from disk already holds all of it.
 * A read-only library answers NotTaken before anything is read.
 */
#include "library/conflicthistory.h"

#include <optional>

#include "library/docfiles.h"
#include "library/library.h"
#include "library/versioncapture.h"
#include "library/versionstore.h"
#include "library/versionunion.h"
#include "platform/fsops.h"

namespace {

TakenCopy Taken(const ConflictCopy& copy, TakenCopy::Outcome outcome, std::string why = "") {
  TakenCopy taken;
  taken.copy = copy;
  taken.outcome = outcome;
  taken.why = std::move(why);
  return taken;
}

// The index as it is on disk: the store may still hold a change of it in memory
// (VersionStore::SetDiskWriter).
VersionIndex IndexOnDisk(const VersionStore& store) {
  std::string text;
  std::optional<VersionIndex> index;
  if (ReadWholeFile(store.Folder() + kIndexFileName, text)) index = ParseIndex(text);
  return index ? std::move(*index) : VersionIndex{};
}

}  // namespace

TakenCopy TakeInDocumentCopy(Library& lib, const ConflictCopy& copy) {
  if (lib.ReadOnly()) return Taken(copy, TakenCopy::Outcome::NotTaken, "the library is read-only");
  const std::string file = FileNamePart(copy.original);
  const std::optional<DocFileParts> parts = ParseDocFileName(file);
  // The id in the file name picks the record, and the record's file must then be the copy's
  // original path. A copy whose id now belongs to a document with another file is therefore
  // NotTaken.
  const TCodeOb* record = parts ? VersionedDocument(lib, parts->id) : nullptr;
  if (!record || lib.DocFile(*record) != copy.original)
    return Taken(copy, TakenCopy::Outcome::NotTaken, "no document of the library has the file " + file);
  VersionStore& store = lib.Versions();
  // The batch spans both the keep and the capture that may follow it, until the function returns.
  const VersionStore::Batch batch(store);
  const std::optional<VersionStore::Kept> kept =
      store.KeepContentOf(record->ID, copy.copy, file, ConflictLabel(copy.name));
  if (!kept) return Taken(copy, TakenCopy::Outcome::Failed, store.Error());
  // The document's file holds the newest content again, as every capture expects.
  if (kept->made && FileExists(copy.original)) store.CaptureIfChanged(record->ID, copy.original, VersionSource::Sweep);
  // When made is false the store held this content already: the result is KeptBefore, and no
  // capture is made.
  TakenCopy taken = Taken(copy, kept->made ? TakenCopy::Outcome::Kept : TakenCopy::Outcome::KeptBefore);
  taken.id = record->ID;
  taken.k = kept->k;
  return taken;
}

TakenCopy JoinHistoryCopy(Library& lib, const ConflictCopy& copy) {
  if (lib.ReadOnly()) return Taken(copy, TakenCopy::Outcome::NotTaken, "the library is read-only");
  std::string text;
  if (!ReadWholeFile(copy.copy, text)) return Taken(copy, TakenCopy::Outcome::Failed, LastFileError());
  const std::optional<VersionIndex> theirs = ParseIndex(text);
  if (!theirs) return Taken(copy, TakenCopy::Outcome::Failed, copy.copy + ": not a sound index");
  VersionStore& store = lib.Versions();
  // Join gives the number of versions still waiting for their objects, or nothing when it failed.
  const std::optional<size_t> waiting = store.Join(*theirs);
  if (!waiting) return Taken(copy, TakenCopy::Outcome::Failed, store.Error());
  if (*waiting > 0)
    return Taken(copy, TakenCopy::Outcome::Waiting,
                 std::to_string(*waiting) + " versions wait for their objects to arrive");
  // Removed only once nothing of it would be lost with it.
  const VersionIndex onDisk = IndexOnDisk(store);
  // When joining their index into the one on disk changes nothing, the disk already holds
  // everything in the copy.
  if (JoinedIndex(onDisk, *theirs) != onDisk)
    return Taken(copy, TakenCopy::Outcome::Waiting, "the joined index is not yet on disk");
  // A deletion that fails leaves the copy in place, as Waiting, to be tried again later.
  if (!DeleteFilePath(copy.copy)) return Taken(copy, TakenCopy::Outcome::Waiting, LastFileError());
  return Taken(copy, TakenCopy::Outcome::Joined);
}

std::vector<TakenCopy> TakeInConflictCopies(Library& lib) {
  // Copies of the library file are found here too, but neither loop below takes them.
  const std::vector<ConflictCopy> copies = FindLibraryConflictCopies(lib.DataDir(), lib.Name());
  std::vector<TakenCopy> taken;
  // The index first: the documents' copies then add to the joined history.
  for (const ConflictCopy& copy : copies)
    if (copy.kind == ConflictCopy::Kind::History) taken.push_back(JoinHistoryCopy(lib, copy));
  for (const ConflictCopy& copy : copies)
    if (copy.kind == ConflictCopy::Kind::Document) taken.push_back(TakeInDocumentCopy(lib, copy));
  return taken;
}
