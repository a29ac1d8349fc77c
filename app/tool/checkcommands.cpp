// check and repair: a library file and its document folder through the library
// core's check and repair (library/check.h, library/repair.h). Both print the report
// as one JSON object and exit with kExitSound or kExitProblems after it.
#include <cstdio>
#include <functional>
#include <iostream>

#include "commands.h"
#include "folderheld.h"
#include "library/check.h"
#include "library/repair.h"
#include "libraryargument.h"
#include "libraryjson.h"
#include "store/storefile.h"

namespace {

constexpr int kExitSound = 0;
constexpr int kExitProblems = 3;

Json EntryJson(const CheckEntry& entry) {
  Json j = Json::object();
  if (entry.id) j["id"] = *entry.id;
  if (entry.name) j["name"] = *entry.name;
  if (entry.folder) j["folder"] = *entry.folder;
  if (!entry.file.empty()) j["file"] = entry.file;
  return j;
}

Json EntriesJson(const std::vector<CheckEntry>& entries) {
  Json list = Json::array();
  for (const CheckEntry& entry : entries) list.push_back(EntryJson(entry));
  return list;
}

// Prints the report; the exit code that goes with it.
int PrintReport(const CheckReport& report) {
  Json damaged = nullptr;
  if (report.damaged)
    damaged = Json{{"records_read", report.damaged->recordsRead}, {"at_byte", report.damaged->atByte}};
  const Json j{{"records", report.records},
               {"missing", EntriesJson(report.missing)},
               {"orphans", EntriesJson(report.orphans)},
               {"duplicate_ids", EntriesJson(report.duplicateIds)},
               {"shared_files", EntriesJson(report.sharedFiles)},
               {"counter_behind", report.counterBehind},
               {"bad_names", EntriesJson(report.badNames)},
               {"damaged", std::move(damaged)}};
  // File names on disk need not be UTF-8.
  std::cout << j.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
  return report.Sound() ? kExitSound : kExitProblems;
}

}  // namespace

int RunCheck(int argc, char** argv) {
  if (argc != 1) return Complain("usage: varnel-tool check LIBFILE");
  return OnLibrary(argv[0], [&](const std::string& name, const std::string& dataDir) {
    const LibraryRead read = ReadLibraryTolerant(name, dataDir);
    if (!read.lib) return Refused(argv[0]);
    return PrintReport(CheckLibrary(*read.lib, read.damagedAt));
  });
}

int RunRepair(int argc, char** argv) {
  const bool force = TakeForce(argc, argv);
  if (argc != 1) return Complain("usage: varnel-tool repair LIBFILE");
  if (!MayWriteInto(argv[0], force)) return kExitHeld;
  return OnLibrary(argv[0], [&](const std::string& name, const std::string& dataDir) {
    std::unique_ptr<Library> lib;
    std::string kept;
    switch (RepairLibraryFile(name, dataDir, &lib, &kept)) {
      case RepairOutcome::NotOpened:
        return Refused(argv[0]);
      case RepairOutcome::ReadOnly:
        return Complain(std::string(argv[0]) + ": may not be replaced; nothing repaired");
      case RepairOutcome::NotKept:
        return Complain(std::string(argv[0]) + ": the file as it was cannot be kept beside it; nothing repaired");
      case RepairOutcome::NotSaved:
        return Complain(LastSaveError());
      case RepairOutcome::Repaired:
        std::fprintf(stderr, "varnel-tool: the library as it was is kept as %s\n", kept.c_str());
        break;
      case RepairOutcome::NothingToRepair:
        break;
    }
    return PrintReport(CheckLibrary(*lib));
  });
}
