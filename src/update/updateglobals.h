// The updater's process-wide references: the two lists read from "Update.txt" and
// the downloader. The updater window creates them and FreeGlobals releases them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "update/downfile.h"

struct TUpdateGlobals {
  std::unique_ptr<std::vector<std::string>> UpdateList;  // files to fetch, in list order
  std::unique_ptr<std::vector<std::string>> DeleteList;  // files to delete, in list order
  std::unique_ptr<TDownFile> DownFile;
};

TUpdateGlobals& UpdateGlobals();

// Releases both lists and the downloader, each only when it exists.
void FreeGlobals();
