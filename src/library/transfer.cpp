#include "library/transfer.h"

#include "library/docfiles.h"
#include "library/history.h"
#include "library/library.h"
#include "library/nodeops.h"
#include "library/versioncapture.h"
#include "library/versionstore.h"
#include "platform/fsops.h"
#include "platform/prompts.h"

namespace {

// Where copied documents come from: a document folder and, when it is another
// library's, the history kept there, read once for the whole copy.
struct CopySource {
  CopySource(Library& lib, const std::string& documentFolder) : folder(documentFolder) {
    if (folder != lib.Folder()) versions = std::make_shared<const VersionStore>(folder);
  }
  std::string folder;
  std::shared_ptr<const VersionStore> versions;  // null: the library's own
};

// Gives a copied document its own id in the library and copies its file from the
// folder it came from, and its history; false when the file could not be copied (the
// record keeps the new id).
bool CopyDocInto(Library& lib, TCodeOb& record, const CopySource& from) {
  tvrlist& root = lib.Records();
  const std::string ext = DocExtension(record);
  const int32_t id = AllocDocId(root, lib.Folder(), record.Mc, ext);
  IncMaxId(root);
  const std::string fromFile = DocFileName(from.folder, record.Mc, record.ID, ext);
  const std::string to = DocFileName(lib.Folder(), record.Mc, id, ext);
  const int32_t original = record.ID;
  record.ID = id;
  if (fromFile.empty() || to.empty() || !CopyFileIn(lib, fromFile, to)) return false;
  CopyVersions(lib, from.versions, original, id);
  return true;
}

// CopyDocInto for every document of the list and below it, top-down.
void CopyDocsInto(Library& lib, tvrlist* list, const CopySource& from) {
  if (!list) return;
  for (const TVrObPtr& ob : list->Items()) {
    auto* record = dynamic_cast<TCodeOb*>(ob.get());
    if (!record) continue;
    if (record->IsDocument() && !CopyDocInto(lib, *record, from))
      ShowMessage("拷贝文件出错！", kTitleMorv, MsgIcon::Error);
    CopyDocsInto(lib, record->ChildList.get(), from);
  }
}

// Whether list is the child list of node or of a folder below it: a node dropped
// there would be taken out together with the place it goes to.
bool Contains(const TCodeOb& node, const tvrlist& list) {
  bool found = node.ChildList.get() == &list;
  WalkRecords(node.ChildList.get(), [&](const TCodeOb& record) {
    found = found || record.ChildList.get() == &list;
    return !found;
  });
  return found;
}

std::unique_ptr<TCodeOb> CopyOf(const TCodeOb& record) {
  return std::unique_ptr<TCodeOb>(static_cast<TCodeOb*>(record.CopySelf().release()));
}

}  // namespace

void CopyToClipboard(Clipboard& clip, const Library& lib, const TCodeOb& record) {
  clip.node = record.CopySelf();
  clip.folder = lib.Folder();
}

TCodeOb* Paste(Library& lib, const Clipboard& clip, tvrlist& list, int at) {
  const TCodeOb* source = clip.Node();
  if (!source) return nullptr;
  StepScope step(lib, "粘贴" + Quoted(source->Mc));
  // The copy takes its ids and files before it is placed, so that it arrives whole.
  std::unique_ptr<TCodeOb> copy = CopyOf(*source);
  const CopySource from(lib, clip.folder);
  if (copy->IsDocument()) {
    // A single document's copy that fails is not told; the record stays without file.
    CopyDocInto(lib, *copy, from);
  } else {
    tvrlist& root = lib.Records();
    if (GetMaxId(root) == 0) IncMaxId(root);
    CopyDocsInto(lib, copy->ChildList.get(), from);
  }
  return PlaceRecord(lib, list, at, std::move(copy));
}

TCodeOb* MoveByDrop(Library& lib, tvrlist& fromList, int from, tvrlist& toList, const TVrOb* before,
                    bool keepOriginal) {
  const auto* dragged = dynamic_cast<const TCodeOb*>(fromList.ObAt(from));
  if (!dragged || Contains(*dragged, toList)) return nullptr;
  StepScope step(lib, (keepOriginal ? "复制" : "移动") + Quoted(dragged->Mc));
  // Same names and ids: the document files stay valid and nothing on disk changes.
  std::unique_ptr<TCodeOb> copy = CopyOf(*dragged);
  if (!keepOriginal) RemoveRecord(lib, fromList, from);
  return PlaceRecord(lib, toList, before ? toList.IndexOf(before) : -1, std::move(copy));
}

TCodeOb* CopyFromLibrary(Library& lib, const Library& source, const TCodeOb* node, tvrlist& list) {
  StepScope step(lib, "复制" + Quoted(node ? node->Mc : source.Name()));
  std::unique_ptr<TCodeOb> copy;
  if (node) {
    copy = CopyOf(*node);
  } else {
    copy = std::make_unique<TCodeOb>();
    copy->Mc = source.Name();
    copy->NodeStyle = DtFolder;
    copy->ChildList = std::make_unique<TCodeList>();
    for (const TVrObPtr& ob : source.Records().Items()) copy->ChildList->AddOb(ob->CopySelf());
  }
  // Ids and files first, as a paste.
  const CopySource from(lib, source.Folder());
  if (copy->IsDocument()) {
    if (!CopyDocInto(lib, *copy, from)) ShowMessage("拷贝文件出错！", "Talvik提示", MsgIcon::Error);
  } else {
    CopyDocsInto(lib, copy->ChildList.get(), from);
  }
  return PlaceRecord(lib, list, -1, std::move(copy));
}
