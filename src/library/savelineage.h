// Which library file each save came from, so that two copies of a library that
// changed apart (two machines, a file synchroniser between them) can find the last
// save both descend from (librarymerge.h). The history keeps the contents a save
// replaced (versioncapture.h); this keeps the links between them: each save of the
// library file notes the SHA-256 of what it wrote and of what it came from, the file
// it replaced and any other copy merged into it since.
//
// The notes live in the version store's folder, one file a machine:
//   .版本/saves/HOST.txt   one save a line: "WRITTEN PARENT [PARENT...]"
// Each machine appends to its own file only, so the synchroniser never finds two
// machines' changes of one file; every file of the folder is read, the synchroniser's
// conflict copies included. A line cut short by a killed program is passed over.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Notes that content `written` descends from `parents`: the file its save replaced,
// and copies merged into it or set aside for it (librarymerge.h). Nothing when there
// are none. versionFolder is VersionStore::Folder(). False when it could not be
// written (the save stands; only a later merge knows less).
[[nodiscard]] bool NoteSave(const std::string& versionFolder, const std::string& written,
                            const std::vector<std::string>& parents);

class VersionStore;

// A save of a library file as every writer of one makes it: what the file held is
// kept first as a version of the library (when its document folder is there), then
// write() writes the file, and the save is noted with its parents (that content, and
// mergedFrom). Whether write() succeeded; the version and the note are best effort.
bool SaveKeepingHistory(VersionStore& versions, const std::string& file, const std::string& documentFolder,
                        const std::function<bool()>& write, const std::vector<std::string>& mergedFrom = {});

class SaveLineage {
 public:
  // Reads every note of the folder.
  explicit SaveLineage(const std::string& versionFolder);

  // The content and every save it descends from, nearer ones first.
  std::vector<std::string> Ancestors(const std::string& content) const;

  // The nearest content both descend from that `usable` accepts (one whose tree can
  // still be read): one that no other such content descends from. None when they
  // share no such save.
  std::optional<std::string> NearestCommon(const std::string& ours, const std::string& theirs,
                                           const std::function<bool(const std::string&)>& usable) const;

 private:
  std::multimap<std::string, std::string> parents_;
};
