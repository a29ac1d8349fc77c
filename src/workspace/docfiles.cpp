/*
 * Builds a document's file path from its library folder, name, id and kind, and picks an id for a
 * new document by checking the folder for files that already exist.
 */
#include "workspace/docfiles.h"

#include "platform/fsops.h"
#include "shell/appstate.h"

std::string DocExtension(TDocType kind) {
  switch (kind) {
    case DtDoc: return ".doc";
    case DtXls: return ".xls";
    default: return "";
  }
}

std::string DocFileName(const std::string& libFolder, const std::string& mc, int32_t id, TDocType kind) {
  const std::string ext = DocExtension(kind);
  if (ext.empty() || libFolder.empty()) return "";
  const std::string name = mc + "_" + std::to_string(id) + ext;
  if (!IsSafeFileName(name)) return "";
  return libFolder + name;
}

std::string DocFileName(const TCodeOb& ob) {
  const AppState& app = App();
  if (!app.CurGcOb) return "";
  return DocFileName(LibraryFolder(app.CurGcOb->Mc), ob.Mc, ob.ID, ob.NodeStyle);
}

int32_t AllocDocId(tvrlist& root, const std::string& libFolder, const std::string& mc, TDocType kind) {
  if (GetMaxId(root) == 0) IncMaxId(root);
  for (;;) {
    const std::string path = DocFileName(libFolder, mc, GetMaxId(root), kind);
    // An empty path (a folder's kind, an unsafe name or no library folder) ends the search at the
    // current counter, so the loop cannot spin on it.
    if (path.empty() || !FileExists(path)) return GetMaxId(root);
    IncMaxId(root);
  }
}
