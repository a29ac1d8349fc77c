// check and repair: a library file and its document folder through the library
// core's check and repair (library/check.h, library/repair.h). Both print the report
// as one JSON object and exit with kExitSound or kExitProblems after it.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>

#include "commands.h"
#include "folderheld.h"
#include "library/check.h"
#include "library/repair.h"
#include "libraryargument.h"
#include "libraryjson.h"
#include "platform/text.h"
#include "store/storefile.h"

namespace {

constexpr int kExitSound = 0;
constexpr int kExitProblems = 3;

// File names on disk need not be UTF-8.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A text as Dump writes it, at once when it holds nothing to escape or replace.
void AppendString(std::string& out, const std::string& text) {
  const bool plain = IsValidUtf8(text) && std::none_of(text.begin(), text.end(), [](char c) {
                       return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
                     });
  if (!plain) {
    out += Dump(text);
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

// {"id":…,"name":…,"folder":…,"file":…}, each part only when it applies.
void AppendEntry(std::string& out, const CheckEntry& entry) {
  const char* comma = "";
  const auto key = [&](const char* name) {
    out += comma;
    out += '"';
    out += name;
    out += "\":";
    comma = ",";
  };
  out += '{';
  if (entry.id) {
    key("id");
    out += std::to_string(*entry.id);
  }
  if (entry.name) {
    key("name");
    AppendString(out, *entry.name);
  }
  if (entry.folder) {
    key("folder");
    AppendString(out, *entry.folder);
  }
  if (!entry.file.empty()) {
    key("file");
    AppendString(out, entry.file);
  }
  out += '}';
}

// A list of findings, written as it is made: a library of millions of records may have
// as many, and their JSON whole would take many times the library's memory.
template <class Found>
void PrintEntries(const char* key, const CheckReport& report, const std::vector<Found>& found) {
  constexpr size_t kChunk = size_t(64) << 10;
  std::string out = "," + Dump(key) + ":[";
  for (size_t i = 0; i < found.size(); ++i) {
    if (i) out += ',';
    AppendEntry(out, report.Entry(found[i]));
    if (out.size() >= kChunk) {
      std::cout << out;
      out.clear();
    }
  }
  std::cout << out << ']';
}

// Prints the report as one JSON object; the exit code that goes with it.
int PrintReport(const CheckReport& report) {
  Json damaged = nullptr;
  if (report.damaged)
    damaged = Json{{"records_read", report.damaged->recordsRead}, {"at_byte", report.damaged->atByte}};
  std::cout << "{\"records\":" << report.records;
  PrintEntries("missing", report, report.missing);
  PrintEntries("orphans", report, report.orphans);
  PrintEntries("duplicate_ids", report, report.duplicateIds);
  PrintEntries("shared_files", report, report.sharedFiles);
  std::cout << ",\"counter_behind\":" << Dump(report.counterBehind)
            << ",\"counter_out_of_range\":" << Dump(report.counterOutOfRange);
  PrintEntries("bad_names", report, report.badNames);
  Json versions = Json::array();
  for (const VersionRef& version : report.versionsDamaged)
    versions.push_back({{"id", version.id}, {"version", version.k}});
  std::cout << ",\"damaged\":" << Dump(damaged) << ",\"versions_damaged\":" << Dump(versions) << "}\n" << std::flush;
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
