#include "library/savelineage.h"

#include <fcntl.h>
#include <unistd.h>

#include <set>
#include <sstream>

#include "library/versioncapture.h"
#include "library/versionstore.h"
#include "platform/folderlock.h"
#include "platform/fsops.h"
#include "platform/sha256.h"

namespace {

constexpr const char* kSavesFolder = "saves/";

// This machine's file: its host name, made safe to stand as a file name.
std::string OwnNotes(const std::string& versionFolder) {
  std::string host = ThisHost();
  for (char& c : host)
    if (c == '/' || c == '\0') c = '_';
  if (host.empty() || host.front() == '.') host.insert(0, "host");
  return versionFolder + kSavesFolder + host + ".txt";
}

}  // namespace

bool NoteSave(const std::string& versionFolder, const std::string& written, const std::vector<std::string>& parents) {
  std::string line = written;
  for (const std::string& parent : parents)
    if (parent != written) line += " " + parent;
  if (line.size() == written.size()) return true;
  line += '\n';
  if (!CreateFolder(versionFolder + kSavesFolder)) return false;
  // One write of a whole line in append mode: a line is there whole or cut short,
  // never mixed with another.
  const int fd = ::open(OwnNotes(versionFolder).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool whole = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  return ::close(fd) == 0 && whole;
}

SaveLineage::SaveLineage(const std::string& versionFolder) {
  const std::string folder = versionFolder + kSavesFolder;
  for (const std::string& name : FolderEntries(folder)) {
    std::string text;
    if (name.front() == '.' || !ReadWholeFile(folder + name, text)) continue;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::vector<std::string> hashes;
      for (std::string word; words >> word;) hashes.push_back(word);
      bool sound = hashes.size() >= 2 && !lines.eof();  // the last line without its end may be cut short
      for (const std::string& hash : hashes) sound = sound && IsSha256Hex(hash);
      if (!sound) continue;
      for (size_t i = 1; i < hashes.size(); ++i) parents_.emplace(hashes[0], hashes[i]);
    }
  }
}

std::vector<std::string> SaveLineage::Ancestors(const std::string& content) const {
  std::vector<std::string> found{content};
  std::set<std::string> seen{content};
  for (size_t next = 0; next < found.size(); ++next) {
    const auto [from, to] = parents_.equal_range(found[next]);
    for (auto it = from; it != to; ++it)
      if (seen.insert(it->second).second) found.push_back(it->second);
  }
  return found;
}

std::optional<std::string> SaveLineage::NearestCommon(const std::string& ours, const std::string& theirs,
                                                      const std::function<bool(const std::string&)>& usable) const {
  const std::vector<std::string> theirLine = Ancestors(theirs);
  const std::set<std::string> inTheirLine(theirLine.begin(), theirLine.end());
  std::vector<std::string> common;  // nearer to ours first
  for (const std::string& content : Ancestors(ours))
    if (inTheirLine.count(content)) common.push_back(content);
  const std::set<std::string> inCommon(common.begin(), common.end());
  // The nearest is one no other common save descends from: an older one is only a
  // parent's parent of it. One that cannot be used gives way to its own parents.
  std::set<std::string> passed;
  for (;;) {
    std::set<std::string> older;
    for (const std::string& content : common)
      if (!passed.count(content)) {
        const auto [from, to] = parents_.equal_range(content);
        for (auto it = from; it != to; ++it) older.insert(it->second);
      }
    std::vector<std::string> nearest;
    for (const std::string& content : common)
      if (!passed.count(content) && !older.count(content)) nearest.push_back(content);
    // Saves that descend from each other (a copy set aside for the very save it came
    // from) leave none: the one nearest theirs then.
    for (auto it = theirLine.begin(); nearest.empty() && it != theirLine.end(); ++it)
      if (inCommon.count(*it) && !passed.count(*it)) nearest.push_back(*it);
    if (nearest.empty()) return std::nullopt;
    for (const std::string& content : nearest) {
      if (usable(content)) return content;
      passed.insert(content);
    }
  }
}

bool SaveKeepingHistory(VersionStore& versions, const std::string& file, const std::string& documentFolder,
                        const std::function<bool()>& write, const std::vector<std::string>& mergedFrom) {
  // Only into a document folder that is there: the history never makes one.
  std::vector<std::string> parents;
  if (FileExists(file) && FolderExists(documentFolder) &&
      versions.CaptureIfChanged(kLibraryVersionId, file, VersionSource::Save) != VersionStore::Captured::Failed)
    parents.push_back(versions.NewestSha256(kLibraryVersionId));
  if (!write()) return false;
  parents.insert(parents.end(), mergedFrom.begin(), mergedFrom.end());
  // Best effort, like the version: the save stands without its note.
  if (!parents.empty() && FolderExists(versions.Folder()))
    if (const std::optional<std::string> written = Sha256HexOfFile(file))
      (void)NoteSave(versions.Folder(), *written, parents);
  return true;
}
