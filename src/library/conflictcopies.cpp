/*
 * Finds conflict copies by their names alone. ParseConflictName picks the copies out of a folder's
 * entries, and each copy's original name decides its kind: the catalogue file, a library file
 * NAME.xxk, a history index, or a document file. FindConflictCopies lists the data folder once and
 * takes the catalogue's copies first. It then gathers every library named by a library file or by
 * a copy of one, and walks each library's history and document folders through AppendLibrary in
 * name order. Paths are joined by plain concatenation, so every folder passed around here ends in
 * "/".
 */
#include "library/conflictcopies.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "library/appfolder.h"
#include "library/docfiles.h"
#include "library/library.h"
#include "library/versionstore.h"
#include "platform/fsops.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLibraryExtension = ".xxk";

// A copy in a folder: its file's name and what the name says.
struct Named {
  std::string file;
  ConflictName name;
};

// The entries of the folder by name; nothing when it cannot be read.
std::optional<std::vector<std::string>> EntriesOf(const std::string& folder) {
  std::error_code error;
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename().string());
  if (error) return std::nullopt;
  return names;
}

// The conflict copies among the files of the folder, by name.
std::vector<Named> CopiesAmong(const std::string& folder, const std::vector<std::string>& entries) {
  std::vector<Named> copies;
  for (const std::string& entry : entries)
    if (std::optional<ConflictName> name = ParseConflictName(entry); name && FileExists(folder + entry))
      copies.push_back({entry, std::move(*name)});
  // Sorting by file name makes the order independent of the order in which the directory is
  // iterated.
  std::sort(copies.begin(), copies.end(), [](const Named& a, const Named& b) { return a.file < b.file; });
  return copies;
}

std::vector<Named> CopiesIn(const std::string& folder) { return CopiesAmong(folder, FolderEntries(folder)); }

// The library a file of the data folder is, by its name; empty for none.
std::string LibraryOfFile(const std::string& fileName) {
  // Example: ".xxk" alone gives "", because its size is not greater than the extension's. "甲.xxk"
  // gives "甲" only if UsableLibraryName accepts it.
  if (fileName.size() <= kLibraryExtension.size() || !fileName.ends_with(kLibraryExtension)) return "";
  const std::string name = fileName.substr(0, fileName.size() - kLibraryExtension.size());
  return UsableLibraryName(name) ? name : "";
}

void Append(std::vector<ConflictCopy>& found, const std::string& library, ConflictCopy::Kind kind,
            const std::string& folder, Named copy) {
  // The original's path lies in the same folder as the copy, whether or not that file exists.
  found.push_back({library, kind, folder + copy.file, folder + copy.name.original, std::move(copy.name)});
}

// The copies of one library, those of its file among the data folder's copies.
void AppendLibrary(std::vector<ConflictCopy>& found, const std::string& dataDir, const std::string& name,
                   const std::vector<Named>& dataFolderCopies) {
  // A library's copies are matched by the name of their original, so a copy of "甲.xxk" belongs to
  // library 甲 only.
  for (const Named& copy : dataFolderCopies)
    if (LibraryOfFile(copy.name.original) == name) Append(found, name, ConflictCopy::Kind::Library, dataDir, copy);
  const std::string documents = dataDir + name + "/";
  const std::string history = documents + kVersionFolderName + "/";
  // Only copies of the index file count; copies of any other file in the history folder are passed
  // over.
  for (Named& copy : CopiesIn(history))
    if (copy.name.original == kIndexFileName)
      Append(found, name, ConflictCopy::Kind::History, history, std::move(copy));
  // A document copy needs only an original with the document file form; whether any record names
  // that file is not checked here.
  for (Named& copy : CopiesIn(documents))
    if (ParseDocFileName(copy.name.original))
      Append(found, name, ConflictCopy::Kind::Document, documents, std::move(copy));
}

}  // namespace

const char* ConflictKindName(ConflictCopy::Kind kind) {
  // Document breaks out to the final return, so a value outside the enum also gets "document".
  switch (kind) {
    case ConflictCopy::Kind::Catalogue:
      return "catalogue";
    case ConflictCopy::Kind::Library:
      return "library";
    case ConflictCopy::Kind::History:
      return "history";
    case ConflictCopy::Kind::Document:
      break;
  }
  return "document";
}

std::optional<std::vector<ConflictCopy>> FindConflictCopies(const std::string& dataDir) {
  const std::optional<std::vector<std::string>> entries = EntriesOf(dataDir);
  if (!entries) return std::nullopt;
  const std::vector<Named> copies = CopiesAmong(dataDir, *entries);
  std::vector<ConflictCopy> found;
  for (const Named& copy : copies)
    if (copy.name.original == kCatalogueFile) Append(found, "", ConflictCopy::Kind::Catalogue, dataDir, copy);
  std::set<std::string> libraries;
  // A copy of a library file is no library of its own.
  for (const std::string& entry : *entries)
    if (const std::string name = LibraryOfFile(entry);
        !name.empty() && !ParseConflictName(entry) && FileExists(dataDir + entry))
      libraries.insert(name);
  for (const Named& copy : copies)
    if (const std::string name = LibraryOfFile(copy.name.original); !name.empty()) libraries.insert(name);
  for (const std::string& name : libraries) AppendLibrary(found, dataDir, name, copies);
  return found;
}

std::optional<std::vector<ConflictCopy>> FindDataFolderConflictCopies(const std::string& dataDir) {
  const std::optional<std::vector<std::string>> entries = EntriesOf(dataDir);
  if (!entries) return std::nullopt;
  std::vector<ConflictCopy> found;
  // Unlike FindConflictCopies, catalogue and library copies are not grouped here; they come in the
  // sorted order of the copies' file names.
  for (Named& copy : CopiesAmong(dataDir, *entries))
    if (copy.name.original == kCatalogueFile)
      Append(found, "", ConflictCopy::Kind::Catalogue, dataDir, std::move(copy));
    else if (const std::string name = LibraryOfFile(copy.name.original); !name.empty())
      Append(found, name, ConflictCopy::Kind::Library, dataDir, std::move(copy));
  return found;
}

std::vector<ConflictCopy> FindLibraryConflictCopies(const std::string& dataDir, const std::string& name) {
  std::vector<ConflictCopy> found;
  AppendLibrary(found, dataDir, name, CopiesIn(dataDir));
  return found;
}
