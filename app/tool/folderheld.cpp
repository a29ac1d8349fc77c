#include "folderheld.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/folderlock.h"

bool TakeForce(int& argc, char** argv) {
  char** end = std::remove_if(argv, argv + argc, [](const char* arg) { return std::strcmp(arg, "--force") == 0; });
  const bool found = end != argv + argc;
  argc = static_cast<int>(end - argv);
  return found;
}

bool MayWriteInto(const std::string& path, bool force) {
  std::error_code ec;
  const std::filesystem::path appDir = std::filesystem::absolute(path, ec).parent_path().parent_path();
  const std::optional<LockHolder> holder = FolderLockHolder(appDir.string());
  if (!holder || force) return true;
  const std::string who = holder->host.empty()
                              ? "a program whose lock file cannot be read"
                              : "Varnel on " + holder->host + " (process " + std::to_string(holder->pid) + ")";
  std::fprintf(stderr,
               "varnel-tool: %s: the application folder %s is held by %s; not written (--force writes it anyway)\n",
               path.c_str(), appDir.c_str(), who.c_str());
  return false;
}
