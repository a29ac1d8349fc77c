/*
 * Validates a LIBFILE argument and runs a command on it. OnLibrary splits the path into data
 * folder and library name and stops with exit code 1 at a name not ending in .xxk, a name no
 * library may have or a missing file. It keeps a ConsoleStoreUi alive while the command runs and
 * turns store errors and exhausted memory into exit-code-1 messages.
 */
#include "libraryargument.h"

#include <cstdio>
#include <new>

#include "consolestoreui.h"
#include "library/library.h"
#include "platform/fsops.h"
#include "store/storefile.h"

namespace {

const std::string kExtension = ".xxk";

bool IsLibraryFileName(const std::string& fileName) {
  return fileName.size() >= kExtension.size() &&
         fileName.compare(fileName.size() - kExtension.size(), kExtension.size(), kExtension) == 0;
}

std::string LibraryName(const std::string& fileName) { return fileName.substr(0, fileName.size() - kExtension.size()); }

}  // namespace

int Complain(const std::string& message) {
  std::fprintf(stderr, "varnel-tool: %s\n", message.c_str());
  return kExitFailed;
}

int Refused(const std::string& path) {
  std::fprintf(stderr, "varnel-tool: %s: not opened without its password\n", path.c_str());
  return kExitRefused;
}

bool LibraryNameAllowed(const std::string& path) {
  const std::string fileName = FileNamePart(path);
  // A path not ending in .xxk is allowed whatever its name; only a library file's NAME must pass
  // UsableLibraryName.
  if (!IsLibraryFileName(fileName) || UsableLibraryName(LibraryName(fileName))) return true;
  Complain(path + ": \"" + LibraryName(fileName) +
           "\" cannot be a library's name (not empty, not \".\" or \"..\", no \"/\", at most " +
           std::to_string(kMaxFileNameBytes - kExtension.size()) + " bytes)");
  return false;
}

int OnLibrary(const std::string& path,
              const std::function<int(const std::string& name, const std::string& dataDir)>& run) {
  const size_t slash = path.rfind('/');
  // For "lib.xxk" the data folder is "./", and for "a/b/lib.xxk" it is "a/b/", with the slash
  // kept.
  const std::string dataDir = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  const std::string fileName = FileNamePart(path);
  if (!IsLibraryFileName(fileName)) return Complain(path + ": not a library file (NAME.xxk)");
  if (!LibraryNameAllowed(path)) return kExitFailed;
  if (!FileExists(path)) return Complain(path + ": no such file");
  // Its constructor installs it as the store's UI and its destructor removes it, so run asks this
  // console for any password.
  ConsoleStoreUi ui;
  try {
    return run(LibraryName(fileName), dataDir);
  } catch (const StoreError& e) {
    return Complain(path + ": " + e.what());
  } catch (const std::bad_alloc&) {
    return Complain(path + ": out of memory");
  }
}
