#include "platform/filestamp.h"

#include <sys/stat.h>

FileStamp StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return {true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool ChangedSince(const std::string& path, const FileStamp& stamp) {
  const FileStamp now = StampOf(path);
  return now.exists && now != stamp;
}
