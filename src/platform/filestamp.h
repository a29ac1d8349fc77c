// What tells one version of a file from another without reading it: the file's
// identity (device and inode), size and modification time. A program remembers the
// stamp of a file it read or wrote, and before writing it again checks that nobody
// else wrote it since.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct FileStamp {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;  // nanoseconds since the epoch

  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path now; exists is false when there is none.
FileStamp StampOf(const std::string& path);

// The regular files of the folder (ending in "/"), by name, each with its stamp, in
// the listing's order. Each file is looked at within the open folder, so that a large
// folder costs its listing and a stat of each file.
std::vector<std::pair<std::string, FileStamp>> StampsIn(const std::string& folder);

// Whether the file at path is no longer the one stamped: rewritten, replaced, or made
// where there was none. A file that is gone counts as unchanged, since writing it
// again loses nothing.
bool ChangedSince(const std::string& path, const FileStamp& stamp);
