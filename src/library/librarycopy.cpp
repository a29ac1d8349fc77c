#include "library/librarycopy.h"

#include "library/appfolder.h"
#include "library/history.h"
#include "library/library.h"
#include "platform/fsops.h"
#include "store/storefile.h"

CopyOutcome SaveLibraryCopy(Library& lib, const std::string& copyName) {
  if (!SaveFile(lib.Records(), lib.DataDir() + copyName + ".xxk", kProgressMax, true)) return CopyOutcome::NotSaved;
  // Without a trailing "/": a link standing for the folder is not followed.
  const std::string folder = JoinPath(lib.DataDir(), lib.Name());
  const bool copied = !FolderExists(folder) || CopyFolderTree(folder, JoinPath(lib.DataDir(), copyName));
  // What this library's history set aside belongs to it alone.
  RemoveHeldFolders(lib.DataDir() + copyName + "/" + kBinFolderName + "/");
  return copied ? CopyOutcome::Saved : CopyOutcome::FolderNotCopied;
}
