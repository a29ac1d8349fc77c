#include "library/versioncapture.h"

#include <algorithm>
#include <map>

#include "library/docfiles.h"
#include "library/library.h"
#include "platform/filestamp.h"
#include "platform/fsops.h"
#include "platform/sha256.h"

const TCodeOb* VersionedDocument(const Library& lib, int32_t id) {
  return id == kLibraryVersionId ? nullptr : FirstDocumentOfId(&lib.Records(), id);
}

void CaptureBeforeOpen(Library& lib, const TCodeOb& record) {
  const std::string file = lib.DocFile(record);
  if (!lib.ReadOnly() && !file.empty()) lib.Versions().CaptureIfChanged(record.ID, file, VersionSource::Open);
}

std::optional<SweepItem> ChangedDocumentFile(const Library& lib, const std::string& fileName) {
  const std::optional<DocFileParts> parts = ParseDocFileName(fileName);
  if (lib.ReadOnly() || !parts) return std::nullopt;
  const TCodeOb* record = VersionedDocument(lib, parts->id);
  const std::string path = lib.Folder() + fileName;
  // A file of the document's id under another name is no file of it.
  if (!record || lib.DocFile(*record) != path) return std::nullopt;
  return SweepItem{record->ID, path};
}

std::vector<SweepItem> SweepOrder(Library& lib) {
  std::vector<SweepItem> items;
  if (lib.ReadOnly()) return items;
  // The folder's files first: one whose stamp is the one its history last read needs
  // nothing more, so an unchanged library costs a listing of its folder.
  // By id: a stray file may carry a document's id under another name.
  std::multimap<int32_t, std::string> moved;
  for (const auto& [name, stamp] : StampsIn(lib.Folder())) {
    // Most files are as their history last read them: known by inode, no name parsed.
    if (lib.Versions().SeenAsNewestAnywhere(stamp)) continue;
    const std::optional<DocFileParts> parts = ParseDocFileName(name);
    if (parts && parts->id != kLibraryVersionId && !lib.Versions().SeenAsNewest(parts->id, stamp))
      moved.emplace(parts->id, lib.Folder() + name);
  }
  if (moved.empty()) return items;
  // Then one walk of the records, for those files that are a document's, in the
  // tree's order; records that share a file share its id, so each is looked at once.
  for (const TCodeOb* record : DocumentsBelow(&lib.Records())) {
    const auto [from, to] = moved.equal_range(record->ID);
    const auto file = std::find_if(from, to, [&](const auto& entry) { return entry.second == lib.DocFile(*record); });
    if (file == to) continue;
    items.push_back({record->ID, file->second});
    moved.erase(file);
  }
  return items;
}

bool SweepOne(Library& lib, const SweepItem& item) {
  // The file may have gone since the sweep began.
  return !lib.ReadOnly() && FileExists(item.file) &&
         lib.Versions().CaptureIfChanged(item.id, item.file, VersionSource::Sweep) == VersionStore::Captured::New;
}

std::vector<const TCodeOb*> SweepVersions(Library& lib) {
  std::vector<int32_t> ids;
  {
    VersionStore::Batch batch(lib.Versions());
    for (const SweepItem& item : SweepOrder(lib))
      if (SweepOne(lib, item)) ids.push_back(item.id);
  }
  // The documents, found in one walk whatever their number.
  std::map<int32_t, const TCodeOb*> documents;
  if (!ids.empty())
    for (const TCodeOb* record : DocumentsBelow(&lib.Records())) documents.try_emplace(record->ID, record);
  std::vector<const TCodeOb*> captured;
  for (const int32_t id : ids) captured.push_back(documents[id]);
  return captured;
}

std::string DocumentOfLockFile(const std::string& name, const std::vector<std::string>& folderFiles) {
  const std::string libreOffice = ".~lock.";
  if (name.size() > libreOffice.size() + 1 && name.compare(0, libreOffice.size(), libreOffice) == 0 &&
      name.back() == '#')
    return name.substr(libreOffice.size(), name.size() - libreOffice.size() - 1);
  const std::string msOffice = "~$";
  if (name.size() <= msOffice.size() || name.compare(0, msOffice.size(), msOffice) != 0) return name;
  const std::string rest = name.substr(msOffice.size());
  // The whole name, else one or two characters (of UTF-8, each a lead byte and its
  // continuation bytes) before the rest.
  const auto leadingCharacters = [](std::string_view head) {
    return std::count_if(head.begin(), head.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  };
  std::string found = name;
  for (const std::string& file : folderFiles) {
    if (file == rest) return file;
    if (file.size() > rest.size() && file.compare(file.size() - rest.size(), rest.size(), rest) == 0 &&
        (static_cast<unsigned char>(rest[0]) & 0xC0) != 0x80) {
      const auto extra = leadingCharacters(std::string_view(file).substr(0, file.size() - rest.size()));
      if (extra >= 1 && extra <= 2) found = file;
    }
  }
  return found;
}

void CaptureBeforeOverwrite(Library& lib, const std::string& path) {
  const std::optional<DocFileParts> parts = ParseDocFileName(FileNamePart(path));
  if (!lib.ReadOnly() && parts && parts->id != kLibraryVersionId && FileExists(path))
    lib.Versions().CaptureIfChanged(parts->id, path, VersionSource::Restore);
}

bool RestoreVersion(Library& lib, int32_t id, int32_t k, std::string& why) {
  const TCodeOb* record = VersionedDocument(lib, id);
  if (lib.ReadOnly()) {
    why = "the library is read-only";
    return false;
  }
  const std::string file = record ? lib.DocFile(*record) : std::string();
  if (file.empty()) {
    why = "no document has id " + std::to_string(id);
    return false;
  }
  VersionStore& store = lib.Versions();
  const std::vector<Version> versions = store.Versions(id);
  const auto version = std::find_if(versions.begin(), versions.end(), [&](const Version& v) { return v.k == k; });
  if (version == versions.end()) {
    why = "document " + std::to_string(id) + " has no version " + std::to_string(k);
    return false;
  }
  if (!store.RestoreTo(id, k, file)) {
    why = store.Error();
    return false;
  }
  // The file is read back: a restore is done only once the disk holds the version whole.
  std::string written;
  if (ReadWholeFile(file, written) && Sha256Hex(written) == version->sha256) return true;
  why = file + ": what was written does not match the version";
  return false;
}
