#include "library/repair.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <unordered_set>

#include "library/check.h"
#include "library/docfiles.h"
#include "library/library.h"
#include "library/libraryscan.h"
#include "platform/fsops.h"

namespace {

// How many records name each file of the documents whose ids change, so that a
// file another record still names is copied rather than moved.
std::unordered_map<std::string, int> NamersOf(const Library& lib, const std::vector<TCodeOb*>& records) {
  std::unordered_set<int32_t> ids;
  for (const TCodeOb* record : records) ids.insert(record->ID);
  std::unordered_map<std::string, int> namers;
  WalkRecords(&lib.Records(), [&](const TCodeOb& record) {
    if (record.IsDocument() && ids.count(record.ID)) ++namers[lib.DocFile(record)];
    return true;
  });
  return namers;
}

void GiveNewId(Library& lib, TCodeOb& record, std::unordered_map<std::string, int>& namers) {
  tvrlist& root = lib.Records();
  const std::string from = lib.DocFile(record);
  const std::string ext = DocExtension(record);
  const int32_t id = AllocDocId(root, lib.Folder(), record.Mc, ext);
  if (!from.empty()) {
    const std::string to = DocFileName(lib.Folder(), record.Mc, id, ext);
    if (FileExists(from) && !(namers[from] > 1 ? CopyFileReplace(from, to) : RenamePath(from, to))) return;
    --namers[from];
  }
  record.ID = id;
  IncMaxId(root);
}

// The top-level folder of found documents, made when there is none.
TCodeOb& FoundFolder(Library& lib) {
  for (const TVrObPtr& ob : lib.Records().Items()) {
    auto* record = dynamic_cast<TCodeOb*>(ob.get());
    if (record && record->NodeStyle == DtFolder && record->Mc == kFoundFolderName) {
      if (!record->ChildList) record->ChildList = std::make_unique<TCodeList>();
      return *record;
    }
  }
  auto folder = std::make_unique<TCodeOb>();
  folder->Mc = kFoundFolderName;
  folder->ChildList = std::make_unique<TCodeList>();
  TCodeOb& made = *folder;
  lib.Records().AddOb(std::move(folder));
  return made;
}

void Adopt(Library& lib, const Adoption& adoption, TCodeOb*& found) {
  tvrlist& root = lib.Records();
  const std::string from = lib.Folder() + adoption.file;
  const std::string ext = DocExtension(adoption.kind, adoption.text);
  const int32_t id = adoption.id ? *adoption.id : AllocDocId(root, lib.Folder(), adoption.name, ext);
  const std::string to = DocFileName(lib.Folder(), adoption.name, id, ext);
  if (to != from && !RenamePath(from, to)) return;  // the file stays, no record names it
  if (!found) found = &FoundFolder(lib);
  found->ChildList->AddOb(NewDocRecord(adoption.name, adoption.kind, id, adoption.text));
  if (!adoption.id) IncMaxId(root);
}

void ApplyRepair(Library& lib, const RepairPlan& plan) {
  if (plan.counter) {
    lib.Counter();  // attaches the attribute object when there is none
    lib.Records().GetAttOb()->ID = *plan.counter;
  }
  std::unordered_map<std::string, int> namers = NamersOf(lib, plan.newIds);
  for (TCodeOb* record : plan.newIds) GiveNewId(lib, *record, namers);
  TCodeOb* found = nullptr;
  for (const Adoption& adoption : plan.adoptions) Adopt(lib, adoption, found);
}

}  // namespace

RepairPlan PlanRepair(const Library& lib, bool damaged) {
  const LibraryScan scan = ScanLibrary(lib);
  RepairPlan plan;
  plan.rewrite = damaged;
  std::unordered_set<int32_t> inUse;
  int32_t maxId = INT32_MIN;
  for (const LibraryScan::Document& doc : scan.documents) {
    const TCodeOb& record = *doc.record;
    maxId = std::max(maxId, record.ID);
    // A name too long for a wider id would lose its file: such a record keeps its id.
    if (!inUse.insert(record.ID).second && (doc.file.empty() || DocNameFits(record.Mc, DocExtension(record))))
      plan.newIds.push_back(doc.record);
  }
  for (const std::string& file : OrphanFiles(scan)) {
    if (std::optional<DocFileParts> parts = ParseDocFileName(file)) {
      const bool keepId = inUse.insert(parts->id).second;
      if (keepId) maxId = std::max(maxId, parts->id);
      if (keepId || DocNameFits(parts->name, DocExtension(parts->kind, parts->text)))
        plan.adoptions.push_back(
            {file, parts->name, parts->kind, parts->text, keepId ? std::optional(parts->id) : std::nullopt});
      continue;
    }
    // Any other file is a document named after the file without its extension.
    const DocFromFile doc = DocFromFileName(file);
    if (DocNameFits(doc.name, DocExtension(doc.kind, doc.text)))
      plan.adoptions.push_back({file, doc.name, doc.kind, doc.text, std::nullopt});
  }
  // A counter at 0 is advanced once before it gives an id (AllocDocId).
  const TAttOb* att = lib.Records().GetAttOb();
  if (maxId >= std::max(att ? att->ID : 1, 1) && maxId < INT32_MAX) plan.counter = maxId + 1;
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
