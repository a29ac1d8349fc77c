// versions and restore-version: the history of a library's documents and of its file
// (library/versioncapture.h) from the command line.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <iostream>
#include <optional>

#include "cataloguecore/cataloguedates.h"
#include "commands.h"
#include "folderheld.h"
#include "library/docfiles.h"
#include "library/library.h"
#include "library/librarymoment.h"
#include "library/versioncapture.h"
#include "libraryargument.h"
#include "libraryjson.h"
#include "platform/fsops.h"
#include "platform/sha256.h"

namespace {

// The whole argument must be a decimal int32. "12" gives 12 and "-3" gives -3, while "", "12a" and
// the out-of-range "99999999999" give nullopt.
std::optional<int32_t> NumberArgument(const char* text) {
  int32_t value = 0;
  const char* end = text + std::strlen(text);
  const auto [at, error] = std::from_chars(text, end, value);
  if (error != std::errc() || at != end || *text == '\0') return std::nullopt;
  return value;
}

const char* SourceName(VersionSource source) {
  switch (source) {
    case VersionSource::Open:
      return "open";
    case VersionSource::Change:
      return "change";
    case VersionSource::Sweep:
      return "sweep";
    case VersionSource::Restore:
      return "restore";
    case VersionSource::Save:
      return "save";
  }
  // Reached only for a value that none of the cases name.
  return "";
}

// The name a history is shown under: the document's, or the library file's for its own.
std::optional<std::string> HistoryName(const Library& lib, int32_t id) {
  // kLibraryVersionId stands for the library file's own history, which is named by its file name.
  // Any other id must name a versioned document; nullopt is what the commands report as "no
  // document has id".
  if (id == kLibraryVersionId) return FileNamePart(lib.File());
  if (const TCodeOb* record = VersionedDocument(lib, id)) return record->Mc;
  return std::nullopt;
}

// Holds one version with the id and name of its history, so the versions of every history can be
// sorted as one list.
struct Listed {
  int32_t id;
  std::string name;
  Version version;
};

Json ListedJson(const Listed& listed) {
  const Version& v = listed.version;
  return Json{{"id", listed.id},
              {"name", listed.name},
              {"file", v.file},
              {"version", v.k},
              {"time", CreDateText(CreDateOfTime(static_cast<std::time_t>(v.time)))},
              {"size", v.size},
              {"sha256", v.sha256},
              {"source", SourceName(v.source)},
              {"label", v.label.empty() ? Json(nullptr) : Json(v.label)}};
}

// The histories of the library file and of every document, or of the one id.
std::vector<int32_t> HistoryIds(const Library& lib, std::optional<int32_t> only) {
  // With an id, only that history is listed, and it is not checked here; callers check it with
  // HistoryName first. Otherwise the library's own history comes first, then each document's id
  // once, with duplicates skipped.
  if (only) return {*only};
  std::vector<int32_t> ids{kLibraryVersionId};
  for (const TCodeOb* record : DocumentsBelow(&lib.Records()))
    if (std::find(ids.begin(), ids.end(), record->ID) == ids.end()) ids.push_back(record->ID);
  return ids;
}

// Writes version k of id to path and reads it back; the exit code.
int WriteVersionTo(Library& lib, int32_t id, int32_t k, const std::string& path) {
  // The written file is read back and its SHA-256 compared with the version's, so a file that
  // differs on disk is reported as a failure instead of exiting 0.
  const std::optional<std::string> content = lib.Versions().Read(id, k);
  if (!content) return Complain(lib.Versions().Error());
  std::string error;
  if (!WriteFileAtomic(path, *content, &error)) return Complain(path + ": " + error);
  std::string written;
  if (!ReadWholeFile(path, written) || Sha256Hex(written) != Sha256Hex(*content))
    return Complain(path + ": what was written does not match the version");
  return 0;
}

// A line for each document whose content is not the one of the moment.
void PrintMomentReport(const MomentReport& report) {
  // Prints the groups older, later and none in that order, one JSON line per document name with
  // its group.
  for (const auto& [names, content] :
       {std::pair{&report.older, "older"}, {&report.later, "later"}, {&report.none, "none"}})
    for (const std::string& name : *names)
      std::cout << Json{{"document", name}, {"content", content}}.dump(-1, ' ', false, Json::error_handler_t::replace)
                << '\n';
  std::cout << std::flush;
}

}  // namespace

int RunVersions(int argc, char** argv) {
  if (argc != 1 && argc != 2) return Complain("usage: varnel-tool versions LIBFILE [ID]");
  std::optional<int32_t> only;
  // An ID that is not a whole int32 is refused before the library is loaded.
  if (argc == 2 && !(only = NumberArgument(argv[1]))) return Complain(std::string(argv[1]) + ": not a document id");
  return OnLibrary(argv[0], [&](const std::string& name, const std::string& dataDir) {
    std::unique_ptr<Library> lib = Library::Load(name, dataDir, false);
    if (!lib) return Refused(argv[0]);
    // An unknown id is refused before any sweep or listing.
    if (only && !HistoryName(*lib, *only)) return Complain(std::string(argv[0]) + ": no document has id " + argv[1]);
    // A Varnel holding the folder keeps the history itself: what it recorded is shown.
    if (!FolderHeld(argv[0])) SweepVersions(*lib);
    std::vector<Listed> listed;
    for (const int32_t id : HistoryIds(*lib, only))
      for (Version& v : lib->Versions().Versions(id)) listed.push_back({id, *HistoryName(*lib, id), std::move(v)});
    // Sorts newest first. The sort is stable, so versions of equal time keep the order they were
    // gathered in: the library file first, then the documents in HistoryIds' order.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Listed& a, const Listed& b) { return a.version.time > b.version.time; });
    for (const Listed& l : listed)
      std::cout << ListedJson(l).dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    std::cout << std::flush;
    return 0;
  });
}

int RunRestoreVersion(int argc, char** argv) {
  const bool force = TakeForce(argc, argv);
  std::optional<std::string> to;
  // "--to PATH" counts only as the last two arguments after LIBFILE ID VERSION. argc is cut to 3
  // so the check below sees just those three; any other count leaves id and k empty and prints
  // usage.
  if (argc == 5 && std::strcmp(argv[3], "--to") == 0) {
    to = argv[4];
    argc = 3;
  }
  const std::optional<int32_t> id = argc == 3 ? NumberArgument(argv[1]) : std::nullopt;
  const std::optional<int32_t> k = argc == 3 ? NumberArgument(argv[2]) : std::nullopt;
  if (!id || !k) return Complain("usage: varnel-tool restore-version [--force] LIBFILE ID VERSION [--to PATH]");
  // With --to, only PATH is written, so the held-folder check applies only to restores into the
  // library.
  if (!to && !MayWriteInto(argv[0], force)) return kExitHeld;
  return OnLibrary(argv[0], [&](const std::string& name, const std::string& dataDir) {
    std::unique_ptr<Library> lib = Library::Load(name, dataDir, false);
    if (!lib) return Refused(argv[0]);
    if (!HistoryName(*lib, *id)) return Complain(std::string(argv[0]) + ": no document has id " + argv[1]);
    if (to) return WriteVersionTo(*lib, *id, *k, *to);
    std::string why;
    // A document id restores that one document. The library's own id restores the library to
    // version k, then prints the documents whose content is not that of the moment.
    if (*id != kLibraryVersionId) return RestoreVersion(*lib, *id, *k, why) ? 0 : Complain(why);
    MomentReport report;
    if (!RestoreLibraryTo(*lib, *k, report, why)) return Complain(why);
    PrintMomentReport(report);
    return 0;
  });
}
