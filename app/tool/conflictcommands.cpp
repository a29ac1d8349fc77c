// varnel-tool conflicts: the conflict copies a file synchroniser left in a data
// folder, one JSON object a line.
#include <cstdio>
#include <iostream>

#include "commands.h"
#include "library/conflictcopies.h"
#include "libraryjson.h"
#include "platform/fsops.h"

int RunConflicts(int argc, char** argv) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: varnel-tool conflicts DATAFOLDER\n");
    return 1;
  }
  const std::optional<std::vector<ConflictCopy>> copies = FindConflictCopies(JoinPath(argv[0], ""));
  if (!copies) {
    std::fprintf(stderr, "varnel-tool: %s: not a folder that can be read\n", argv[0]);
    return 1;
  }
  for (const ConflictCopy& copy : *copies) {
    const Json line = {
        {"library", copy.library}, {"kind", ConflictKindName(copy.kind)}, {"copy", copy.copy}, {"of", copy.original}};
    std::cout << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  }
  return 0;
}
