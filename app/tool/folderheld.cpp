#include "folderheld.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "platform/folderlock.h"

namespace fs = std::filesystem;

namespace {

// The application folders the file may lie in: the folder above its own as the path
// names it ("." and ".." taken away), which a data folder that is a link to another
// disk still lies in, and the folder above its own's real place, whatever link or
// other spelling leads there.
std::vector<fs::path> ApplicationFolders(const std::string& path) {
  std::error_code ec;
  const fs::path folder = fs::absolute(path, ec).lexically_normal().parent_path();
  std::vector<fs::path> folders{folder.parent_path()};
  const fs::path real = fs::weakly_canonical(folder, ec);
  if (!ec && !fs::equivalent(real.parent_path(), folders[0], ec)) folders.push_back(real.parent_path());
  return folders;
}

// The holder of an application folder the file lies in, with that folder.
std::optional<std::pair<fs::path, LockHolder>> HolderOf(const std::string& path) {
  for (const fs::path& appDir : ApplicationFolders(path))
    if (std::optional<LockHolder> holder = FolderLockHolder(appDir.string())) return std::pair{appDir, *holder};
  return std::nullopt;
}

}  // namespace

bool TakeForce(int& argc, char** argv) {
  char** end = std::remove_if(argv, argv + argc, [](const char* arg) { return std::strcmp(arg, "--force") == 0; });
  const bool found = end != argv + argc;
  argc = static_cast<int>(end - argv);
  return found;
}

bool FolderHeld(const std::string& path) { return HolderOf(path).has_value(); }

bool MayWriteInto(const std::string& path, bool force) {
  if (force) return true;
  if (const auto held = HolderOf(path)) {
    const auto& [appDir, holder] = *held;
    const std::string who = holder.host.empty()
                                ? "a program whose lock file cannot be read"
                                : "Varnel on " + holder.host + " (process " + std::to_string(holder.pid) + ")";
    std::fprintf(stderr,
                 "varnel-tool: %s: the application folder %s is held by %s; not written (--force writes it anyway)\n",
                 path.c_str(), appDir.c_str(), who.c_str());
    return false;
  }
  return true;
}
