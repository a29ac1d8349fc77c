// The index of the version store (versionstore.h): per document, its versions and
// what its file looked like when last read. It is kept as one JSON file:
//
//   {"format": 1, "documents": [
//     {"id": 5,
//      "seen": {"size": 48128, "mtimeNs": 1767312000123456789, "inode": 1311, "sha256": "…"},
//      "versions": [
//        {"k": 1, "time": 1767312000, "size": 48128, "sha256": "…", "file": "合同_5.docx",
//         "source": "open", "label": "签字前", "chunks": ["…", "…"]}]}]}
//
// Versions stand oldest first (by k); "label" is left out when there is none, and
// "seen" until the file was read. Hashes are SHA-256 in lower-case hex; "chunks" names
// the objects whose contents, end to end, make the version.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Why a version was made: the document was opened, a change was noticed, a sweep
// found it changed, it was about to be replaced by a restore, the library was saved.
enum class VersionSource { Open, Change, Sweep, Restore, Save };

struct Version {
  int32_t k = 0;     // counts from 1 within its document; never changes
  int64_t time = 0;  // seconds since the epoch
  int64_t size = 0;
  std::string sha256;  // of the whole content
  std::string file;    // the document's file name then, as 合同_5.docx
  VersionSource source = VersionSource::Change;
  std::string label;                // empty for none
  std::vector<std::string> chunks;  // the objects of the content, in order

  bool operator==(const Version&) const = default;
};

// The file as it was when its content was last read: when its size, modification
// time and inode are still these, a sweep takes the content to be unchanged.
struct SeenFile {
  int64_t size = 0;
  int64_t modifiedNs = 0;
  uint64_t inode = 0;
  std::string sha256;  // of the content read then

  bool operator==(const SeenFile&) const = default;
};

struct DocumentHistory {
  std::vector<Version> versions;  // oldest first, by k
  std::optional<SeenFile> seen;

  bool operator==(const DocumentHistory&) const = default;
};

// By document id; the library file's own versions are under id 0.
using VersionIndex = std::map<int32_t, DocumentHistory>;

// One version of one document.
struct VersionRef {
  int32_t id = 0;
  int32_t k = 0;
  bool operator==(const VersionRef&) const = default;
};

std::string IndexText(const VersionIndex& index);
// Nothing unless the text is a sound index: every field there and of its type, k
// rising within each document, every hash 64 hex digits.
std::optional<VersionIndex> ParseIndex(std::string_view text);
