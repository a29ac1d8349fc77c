#include "library/repair.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <unordered_set>

#include "library/changes.h"
#include "library/check.h"
#include "library/docfiles.h"
#include "library/library.h"
#include "library/libraryscan.h"
#include "platform/fsops.h"

namespace {

// The regular files of the document folder, listed once and kept as the repair
// renames and copies them, so that no id's file is looked for on the disk one by one.
class FolderFiles {
 public:
  explicit FolderFiles(const std::string& folder) : folder_(folder) {
    for (std::string& name : RegularFiles(folder)) names_.insert(std::move(name));
  }
  bool Has(const std::string& name) const { return names_.count(name) > 0; }
  std::function<bool(const std::string&)> Taken() const {
    return [this](const std::string& name) { return Has(name); };
  }
  // Renames or copies a file of the folder to another name in it.
  bool Rename(const std::string& from, const std::string& to) {
    if (!RenamePath(folder_ + from, folder_ + to)) return false;
    names_.erase(from);
    names_.insert(to);
    return true;
  }
  bool Copy(const std::string& from, const std::string& to) {
    if (!CopyFileReplace(folder_ + from, folder_ + to)) return false;
    names_.insert(to);
    return true;
  }

 private:
  std::string folder_;
  std::unordered_set<std::string> names_;
};

// The name of a document's file in its folder, empty when it has none.
std::string FileName(const Library& lib, const TCodeOb& record) { return FileNamePart(lib.DocFile(record)); }

// namers: how many records name the record's file (null when its name gives none), so
// that a file another record still names is copied rather than moved.
void GiveNewId(Library& lib, TCodeOb& record, int32_t* namers, FolderFiles& files) {
  tvrlist& root = lib.Records();
  const std::string from = FileName(lib, record);
  const std::string ext = DocExtension(record);
  const int32_t id = AllocDocId(root, record.Mc, ext, files.Taken());
  if (!from.empty()) {
    const std::string to = DocFileBaseName(record.Mc, id, ext);
    const bool shared = namers && *namers > 1;
    if (files.Has(from) && (to.empty() || !(shared ? files.Copy(from, to) : files.Rename(from, to)))) return;
    if (namers) --*namers;
  }
  SetRecordId(lib, record, id);
  IncMaxId(root);
}

// The records in the tree's top-down order get new ids, their files following them.
void GiveNewIds(Library& lib, const std::vector<TCodeOb*>& records, FolderFiles& files) {
  std::vector<int32_t> ids;
  for (const TCodeOb* record : records) ids.push_back(record->ID);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  // Every record of those ids, in the same order: the plan's records are among them.
  IdCarriers carriers = FindCarriers(lib, ids);
  auto carrier = carriers.documents.begin();
  for (TCodeOb* record : records) {
    while (carrier != carriers.documents.end() && carrier->record != record) ++carrier;
    if (carrier == carriers.documents.end()) return;
    GiveNewId(lib, *record, carrier->file < 0 ? nullptr : &carriers.namers[carrier->file], files);
  }
}

// The top-level folder of found documents, made when there is none.
TCodeOb& FoundFolder(Library& lib) {
  for (const TVrObPtr& ob : lib.Records().Items()) {
    auto* record = dynamic_cast<TCodeOb*>(ob.get());
    if (record && record->NodeStyle == DtFolder && record->Mc == kFoundFolderName) {
      ChildrenOf(lib, record);
      return *record;
    }
  }
  auto folder = std::make_unique<TCodeOb>();
  folder->Mc = kFoundFolderName;
  folder->ChildList = std::make_unique<TCodeList>();
  return *PlaceRecord(lib, lib.Records(), -1, std::move(folder));
}

void Adopt(Library& lib, const Adoption& adoption, TCodeOb*& found, FolderFiles& files) {
  tvrlist& root = lib.Records();
  const std::string ext = DocExtension(adoption.kind, adoption.text);
  std::optional<int32_t> id = adoption.id;
  // A file renamed to its name as text keeps its id only where no file of that name
  // is (one may have come since the plan).
  if (id) {
    const std::string kept = DocFileBaseName(adoption.name, *id, ext);
    if (kept != adoption.file && files.Has(kept)) id.reset();
  }
  const int32_t given = id ? *id : AllocDocId(root, adoption.name, ext, files.Taken());
  const std::string to = DocFileBaseName(adoption.name, given, ext);
  // Else the file stays where it is, and no record names it.
  if (to.empty() || (to != adoption.file && !files.Rename(adoption.file, to))) return;
  if (!found) found = &FoundFolder(lib);
  PlaceRecord(lib, *found->ChildList, -1, NewDocRecord(adoption.name, adoption.kind, given, adoption.text));
  if (!id) IncMaxId(root);
}

// The records change through changes.h, which tells the window showing them; outside
// any step nothing is kept for an undo, and the history ends after a repair.
void ApplyRepair(Library& lib, const RepairPlan& plan) {
  if (plan.counter) {
    lib.Counter();  // attaches the attribute object when there is none
    lib.Records().GetAttOb()->ID = *plan.counter;
  }
  FolderFiles files(lib.Folder());
  GiveNewIds(lib, plan.newIds, files);
  TCodeOb* found = nullptr;
  for (const Adoption& adoption : plan.adoptions) Adopt(lib, adoption, found, files);
}

}  // namespace

RepairPlan PlanRepair(const Library& lib, bool damaged) {
  const LibraryScan scan = ScanLibrary(lib);
  RepairPlan plan;
  plan.rewrite = damaged;
  // Every document at the end of the ids, and every later record of an id carried more
  // than once. A name too long for a wider id would lose its file: such a record keeps
  // its id.
  if (!scan.sharedIds.empty() || scan.maxId >= kIdCeiling) {
    std::unordered_set<int32_t> seen;
    WalkRecords<TCodeOb>(&lib.Records(), [&](TCodeOb& record) {
      if (!record.IsDocument()) return true;
      const bool later =
          std::binary_search(scan.sharedIds.begin(), scan.sharedIds.end(), record.ID) && !seen.insert(record.ID).second;
      if ((later || record.ID >= kIdCeiling) &&
          (FileName(lib, record).empty() || DocNameFits(record.Mc, DocExtension(record))))
        plan.newIds.push_back(&record);
      return true;
    });
  }
  // The largest id that stays.
  const auto kept = std::lower_bound(scan.ids.begin(), scan.ids.end(), kIdCeiling);
  int32_t maxId = kept == scan.ids.begin() ? INT32_MIN : *(kept - 1);
  std::unordered_set<int32_t> adopted;  // ids the files adopted before keep
  for (const std::string& file : scan.orphans) {
    // A name that is not UTF-8 would not survive the library's save: the document
    // takes the name as text, and its file is renamed to match.
    const std::string name = FileNameAsText(file);
    if (std::optional<DocFileParts> parts = ParseDocFileName(name)) {
      // The id goes to the file already named so, when there is one.
      const bool renamed = name != file && std::binary_search(scan.orphans.begin(), scan.orphans.end(), name);
      const bool keepId =
          !renamed && parts->id < kIdCeiling && scan.Carriers(parts->id) == 0 && adopted.insert(parts->id).second;
      if (keepId) maxId = std::max(maxId, parts->id);
      if (keepId || DocNameFits(parts->name, DocExtension(parts->kind, parts->text)))
        plan.adoptions.push_back(
            {file, parts->name, parts->kind, parts->text, keepId ? std::optional(parts->id) : std::nullopt});
      continue;
    }
    // Any other file is a document named after the file without its extension.
    const DocFromFile doc = DocFromFileName(name);
    if (DocNameFits(doc.name, DocExtension(doc.kind, doc.text)))
      plan.adoptions.push_back({file, doc.name, doc.kind, doc.text, std::nullopt});
  }
  // A counter that went past the ids kept, or wrapped, comes back to them.
  const int32_t counter = CounterOf(lib.Records());
  if (maxId >= std::max(counter, 1) || counter < 0 || counter > kIdCeiling) plan.counter = std::max(maxId, 0) + 1;
  return plan;
}

RepairOutcome RepairAndSave(Library& lib, const RepairPlan& plan, std::string* kept) {
  if (plan.Empty()) return RepairOutcome::NothingToRepair;
  if (lib.ReadOnly()) return RepairOutcome::ReadOnly;
  if (FileExists(lib.File())) {
    const std::string keptFile = KeptFileName(lib.File(), std::time(nullptr));
    if (!CopyFileReplace(lib.File(), keptFile)) return RepairOutcome::NotKept;
    if (kept) *kept = keptFile;
  }
  ApplyRepair(lib, plan);
  // Its steps name records and ids as they were before.
  lib.Steps().Clear();
  lib.MarkModified();
  return lib.Save(false) ? RepairOutcome::Repaired : RepairOutcome::NotSaved;
}

RepairOutcome RepairLibraryFile(const std::string& name, const std::string& dataDir, std::unique_ptr<Library>* repaired,
                                std::string* kept) {
  LibraryRead read = ReadLibraryTolerant(name, dataDir);
  if (!read.lib) return RepairOutcome::NotOpened;
  const RepairOutcome outcome = RepairAndSave(*read.lib, PlanRepair(*read.lib, read.damagedAt.has_value()), kept);
  if (repaired) *repaired = std::move(read.lib);
  return outcome;
}

std::string KeptFileName(const std::string& libraryFile, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = libraryFile + ".before-repair-" + stamp;
  std::string name = base;
  for (int n = 2; FileExists(name) || FolderExists(name); ++n) name = base + "-" + std::to_string(n);
  return name;
}
