/*
 * Builds FileStamps from stat results: StampOf for one path, StampsIn for each regular file of a
 * folder, and ChangedSince compares a fresh stamp with a remembered one. Only regular files get a
 * stamp with exists set.
 */
#include "platform/filestamp.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

FileStamp StampOfStat(const struct stat& st) {
  // Seconds and nanoseconds fold into one count: 5 s and 250 ns give 5000000250.
  return {true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

FileStamp StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return StampOfStat(st);
}

std::vector<std::pair<std::string, FileStamp>> StampsIn(const std::string& folder) {
  std::vector<std::pair<std::string, FileStamp>> files;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return files;
  while (const dirent* entry = ::readdir(dir)) {
    // The entry's type spares a stat of what is surely no regular file.
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
      files.emplace_back(entry->d_name, StampOfStat(st));
  }
  ::closedir(dir);
  return files;
}

bool ChangedSince(const std::string& path, const FileStamp& stamp) {
  const FileStamp now = StampOf(path);
  // A default stamp never equals one with exists set, so a file made where none was stamped counts
  // as changed.
  return now.exists && now != stamp;
}
