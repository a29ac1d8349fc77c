// varnel-tool libraries: the catalogue of a data folder as JSON lines.
#include <cstdio>
#include <iostream>

#include "cataloguecore/cataloguedates.h"
#include "cataloguecore/catalogueread.h"
#include "commands.h"
#include "library/appfolder.h"
#include "libraryjson.h"
#include "platform/fsops.h"

int RunLibraries(int argc, char** argv) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: varnel-tool libraries DATAFOLDER\n");
    return 1;
  }
  const std::string dataDir = JoinPath(argv[0], "");
  if (!FolderExists(dataDir)) {
    std::fprintf(stderr, "varnel-tool: %s: no such folder\n", argv[0]);
    return 1;
  }
  // Only read: a damaged catalogue is left where it is, and listed as the library
  // files show it.
  const CatalogueRead read = ReadCatalogue(dataDir);
  if (!read.damage.empty())
    std::fprintf(stderr, "varnel-tool: %s%s: %s; listed from the library files\n", dataDir.c_str(), kCatalogueFile,
                 read.damage.c_str());
  for (int i = 0; i < read.list->Count(); ++i) {
    const TGcOb* entry = read.list->GetObject(i);
    if (!entry) continue;
    const std::string file = dataDir + entry->Mc + ".xxk";
    const Json line = {
        {"name", entry->Mc}, {"date", CreDateText(entry->CreDate)}, {"file", file}, {"exists", FileExists(file)}};
    std::cout << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  }
  return 0;
}
