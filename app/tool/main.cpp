// varnel-tool: inspect and script library and catalogue files from the command line.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "commands.h"
#include "store/records.h"

namespace {

// One line per subcommand.
const ToolCommand kCommands[] = {
    {"dump", "FILE", RunDump},
    {"write", "[--force] JSON OUT", RunWrite},
    {"stat", "FILE", RunStat},
    {"copy", "[--force] IN OUT", RunCopy},
    {"check", "LIBFILE", RunCheck},
    {"repair", "[--force] LIBFILE", RunRepair},
    {"search", "LIBFILE|DATAFOLDER QUERY", RunSearch},
    {"versions", "LIBFILE [ID]", RunVersions},
    {"restore-version", "[--force] LIBFILE ID VERSION [--to PATH]", RunRestoreVersion},
    {"merge", "[--force] LIBFILE COPY", RunMerge},
    {"libraries", "DATAFOLDER", RunLibraries},
    {"conflicts", "DATAFOLDER", RunConflicts},
    {"keygen", "KEYFILE", RunKeygen},
    {"sign-release", "FOLDER KEYFILE", RunSignRelease},
};

// Writes one line for each entry of kCommands, then the notes every command shares and each
// command's help text. help sends all of it to standard output, and errors send it to standard
// error.
void PrintUsage(std::FILE* to) {
  std::fprintf(to, "usage: varnel-tool COMMAND ARGS...\n\n");
  for (const ToolCommand& c : kCommands) std::fprintf(to, "  varnel-tool %s %s\n", c.name, c.usage);
  std::fprintf(to,
               "\nA password that a file asks for is read as one line from standard input.\n"
               "JSON may be - for standard input.\n"
               "write, copy, repair, restore-version and merge refuse (exit 4) to write a file\n"
               "below an application folder that a running Varnel holds, naming it; --force\n"
               "writes it anyway.\n\n%s\n%s\n%s\n%s\n%s\n%s\n%s",
               kCheckHelp, kSearchHelp, kVersionsHelp, kMergeHelp, kLibrariesHelp, kConflictsHelp, kSignReleaseHelp);
}

}  // namespace

// The first argument picks the command by exact match. The command gets only the arguments after
// its name, as argc - 2 and argv + 2, so for "varnel-tool stat a.xxk" RunStat sees argc 1 and
// argv[0] "a.xxk".
int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    PrintUsage(stdout);
    return 0;
  }
  if (argc >= 2) {
    for (const ToolCommand& c : kCommands) {
      if (std::strcmp(argv[1], c.name) == 0) {
        // Record classes are registered only once a command has matched, just before it runs; help
        // and unknown commands never register them.
        RegisterRecordClasses();
        return c.run(argc - 2, argv + 2);
      }
    }
    std::fprintf(stderr, "varnel-tool: unknown command \"%s\"\n", argv[1]);
  }
  // With no command or an unknown one, usage goes to standard error and the exit code is 1.
  PrintUsage(stderr);
  return 1;
}
