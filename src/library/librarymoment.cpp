#include "library/librarymoment.h"

#include <algorithm>
#include <set>

#include "library/appfolder.h"
#include "library/docfiles.h"
#include "library/library.h"
#include "library/versioncapture.h"
#include "library/versionstore.h"
#include "platform/fsops.h"
#include "platform/sha256.h"
#include "store/storefile.h"

namespace {

// What a document of the moment gets.
enum class Source {
  Version,  // version k of its history
  Present,  // the file of its name in the library's folder now
  None,
};

struct MomentDocument {
  const TCodeOb* record = nullptr;
  std::string name;      // its names in the tree, "财务 / 合同"
  std::string fileName;  // in the document folder
  Source source = Source::None;
  int32_t k = 0;
  std::string sha256;  // of version k
};

// The version a document held at the moment: its newest captured no later. Versions
// count up by one as they are made, so a gap after it says that versions were let go
// there, maybe the one of the moment. Without a version that old, the present file
// stands in, else the oldest version.
void ChooseContent(const VersionStore& store, int64_t moment, const std::string& present, MomentDocument& document,
                   MomentReport& report) {
  const std::vector<Version> versions = store.Versions(document.record->ID);  // newest first
  auto chosen = std::find_if(versions.begin(), versions.end(), [&](const Version& v) { return v.time <= moment; });
  if (chosen != versions.end()) {
    if (chosen != versions.begin() && std::prev(chosen)->k != chosen->k + 1) report.older.push_back(document.name);
  } else if (FileExists(present + document.fileName)) {
    document.source = Source::Present;
    report.later.push_back(document.name);
    return;
  } else if (!versions.empty()) {
    chosen = std::prev(versions.end());
    report.later.push_back(document.name);
  } else {
    report.none.push_back(document.name);
    return;
  }
  document.source = Source::Version;
  document.k = chosen->k;
  document.sha256 = chosen->sha256;
}

// The documents of the tree in its top-down order, each file once, and the content
// each gets.
std::vector<MomentDocument> DocumentsAt(Library& lib, const TCodeList& tree, int64_t moment, MomentReport& report) {
  std::vector<MomentDocument> documents;
  std::set<std::string> files;
  struct Level {
    const tvrlist* list;
    size_t next;
    std::string names;
  };
  std::vector<Level> stack{{&tree, 0, ""}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next >= level.list->Items().size()) {
      stack.pop_back();
      continue;
    }
    const auto* record = dynamic_cast<const TCodeOb*>(level.list->Items()[level.next++].get());
    if (!record) continue;
    std::string names = level.names.empty() ? record->Mc : level.names + " / " + record->Mc;
    if (record->IsDocument()) {
      std::string fileName = FileNamePart(lib.DocFile(*record));
      if (!files.insert(fileName).second) continue;
      MomentDocument& document = documents.emplace_back();
      document.record = record;
      document.name = std::move(names);
      document.fileName = std::move(fileName);
      ChooseContent(lib.Versions(), moment, lib.Folder(), document, report);
    } else if (record->ChildList) {
      stack.push_back({record->ChildList.get(), 0, std::move(names)});
    }
  }
  return documents;
}

// Version k of the library file and its tree; nothing, with why, when there is no
// such version or it cannot be read.
struct Moment {
  int64_t time = 0;
  std::unique_ptr<TCodeList> tree;
};
std::optional<Moment> MomentOf(Library& lib, int32_t k, std::string& why) {
  for (const Version& v : lib.Versions().Versions(kLibraryVersionId))
    if (v.k == k) {
      std::unique_ptr<TCodeList> tree = LibraryAt(lib, k, why);
      if (!tree) return std::nullopt;
      return Moment{v.time, std::move(tree)};
    }
  why = "the library has no version " + std::to_string(k);
  return std::nullopt;
}

// Writes the content the document gets to path; false, with why, on failure.
bool WriteContent(Library& lib, const MomentDocument& document, const std::string& path, std::string& why) {
  if (document.source == Source::Present) {
    if (CopyFileReplace(lib.Folder() + document.fileName, path)) return true;
    why = LastFileError();
    return false;
  }
  const std::optional<std::string> content = lib.Versions().Read(document.record->ID, document.k);
  if (!content) {
    why = lib.Versions().Error();
    return false;
  }
  if (!WriteFileAtomic(path, *content, &why)) return false;
  // Read back: a content is put in place only once the disk holds it whole.
  std::string written;
  if (ReadWholeFile(path, written) && Sha256Hex(written) == document.sha256) return true;
  why = path + ": what was written does not match the version";
  return false;
}

// Keeps the present: unsaved records saved (the file they replace kept as a
// version) and every document's file captured.
bool KeepPresent(Library& lib, std::string& why) {
  if (lib.Modified() && !lib.Save(false)) {
    why = lib.File() + ": the present could not be saved";
    return false;
  }
  VersionStore& store = lib.Versions();
  VersionStore::Batch batch(store);
  for (const TCodeOb* record : DocumentsBelow(&lib.Records())) {
    const std::string file = lib.DocFile(*record);
    if (FileExists(file) &&
        store.CaptureIfChanged(record->ID, file, VersionSource::Restore) == VersionStore::Captured::Failed) {
      why = store.Error();
      return false;
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<TCodeList> LibraryAt(Library& lib, int32_t k, std::string& why) {
  const std::optional<std::string> bytes = lib.Versions().Read(kLibraryVersionId, k);
  if (!bytes) {
    why = lib.Versions().Error();
    return nullptr;
  }
  auto tree = std::make_unique<TCodeList>();
  try {
    if (LoadFromBytes(*tree, *bytes, false)) return tree;
    why = "version " + std::to_string(k) + " of the library could not be opened";
  } catch (const StoreError& error) {
    why = "version " + std::to_string(k) + " of the library: " + error.what();
  }
  return nullptr;
}

bool RestoreLibraryTo(Library& lib, int32_t k, MomentReport& report, std::string& why) {
  if (lib.ReadOnly()) {
    why = "the library is read-only";
    return false;
  }
  std::optional<Moment> moment = MomentOf(lib, k, why);
  if (!moment || !KeepPresent(lib, why)) return false;

  // Each content is written beside the history first, so that nothing in the folder
  // changes until every one of them is there; a killed process leaves them as
  // temporary files of an ended process, removed at the next write there.
  VersionStore& store = lib.Versions();
  std::vector<std::pair<std::string, std::string>> staged;  // temporary file, document file
  const auto fail = [&] {
    for (const auto& [temporary, file] : staged) (void)DeleteFilePath(temporary);
    return false;
  };
  MomentReport found;
  for (const MomentDocument& document : DocumentsAt(lib, *moment->tree, moment->time, found)) {
    const std::string file = lib.Folder() + document.fileName;
    // Most documents hold that content still: the history saw the file as it is.
    const bool inPlace =
        document.source == Source::Present || (store.SeenAsNewest(document.record->ID, StampOf(file)) &&
                                               store.Versions(document.record->ID).front().sha256 == document.sha256);
    if (document.source == Source::None || inPlace) continue;
    // A file there that is no present document's is kept too.
    CaptureBeforeOverwrite(lib, file);
    staged.emplace_back(store.Folder() + TempFileName(), file);
    if (!WriteContent(lib, document, staged.back().first, why)) return fail();
  }

  // The tree of the moment, with the present counter when that is higher.
  const int32_t counter = lib.Counter();
  while (GetMaxId(*moment->tree) < counter) IncMaxId(*moment->tree);
  std::set<std::string> named;
  for (const TCodeOb* record : DocumentsBelow(moment->tree.get())) named.insert(lib.DocFile(*record));
  std::vector<std::string> gone;
  for (const TCodeOb* record : DocumentsBelow(&lib.Records()))
    if (!named.count(lib.DocFile(*record))) gone.push_back(lib.DocFile(*record));
  std::unique_ptr<TCodeList> present = lib.ReplaceRecords(std::move(moment->tree));
  if (!lib.Save(false)) {
    lib.ReplaceRecords(std::move(present));
    why = lib.File() + ": the library could not be saved";
    return fail();
  }

  // Saved: from here on the folder follows the tree. A file that cannot be put in
  // place is told; its content is still in the history.
  for (const auto& [temporary, file] : staged)
    if (!RenamePath(temporary, file) && why.empty()) why = LastFileError();
  for (const std::string& file : gone)
    if (FileExists(file) && !DeleteFilePath(file) && why.empty()) why = LastFileError();
  report = std::move(found);
  return why.empty();
}

bool WriteLibraryAt(Library& lib, int32_t k, const std::string& dataDir, const std::string& name, MomentReport& report,
                    std::string& why) {
  std::optional<Moment> moment = MomentOf(lib, k, why);
  if (!moment) return false;
  const std::string file = dataDir + name + ".xxk";
  const std::string folder = dataDir + name + "/";
  if (FileExists(file) || FolderExists(folder)) {
    why = file + ": a library of that name is there already";
    return false;
  }
  if (!CreateFolder(folder)) {
    why = LastFileError();
    return false;
  }
  MomentReport found;
  for (const MomentDocument& document : DocumentsAt(lib, *moment->tree, moment->time, found))
    if (document.source != Source::None && !WriteContent(lib, document, folder + document.fileName, why)) {
      (void)DeleteFolderTree(folder);
      return false;
    }
  if (!SaveFile(*moment->tree, file, kProgressMax, false)) {
    why = file + ": could not be written";
    (void)DeleteFolderTree(folder);
    return false;
  }
  report = std::move(found);
  return true;
}
