#include "libraryargument.h"

#include <cstdio>
#include <new>

#include "consolestoreui.h"
#include "platform/fsops.h"
#include "store/storefile.h"

int Complain(const std::string& message) {
  std::fprintf(stderr, "varnel-tool: %s\n", message.c_str());
  return kExitFailed;
}

int Refused(const std::string& path) {
  std::fprintf(stderr, "varnel-tool: %s: not opened without its password\n", path.c_str());
  return kExitRefused;
}

int OnLibrary(const std::string& path,
              const std::function<int(const std::string& name, const std::string& dataDir)>& run) {
  const size_t slash = path.rfind('/');
  const std::string dataDir = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  const std::string fileName = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::string extension = ".xxk";
  if (fileName.size() <= extension.size() || fileName.compare(fileName.size() - 4, 4, extension) != 0)
    return Complain(path + ": not a library file (NAME.xxk)");
  if (!FileExists(path)) return Complain(path + ": no such file");
  ConsoleStoreUi ui;
  try {
    return run(fileName.substr(0, fileName.size() - extension.size()), dataDir);
  } catch (const StoreError& e) {
    return Complain(path + ": " + e.what());
  } catch (const std::bad_alloc&) {
    return Complain(path + ": out of memory");
  }
}
