// One run of the updater over a signed release: the update list and its signature
// are fetched together and checked before anything else, and the list's version must
// be newer than the installed one. Every listed file is fetched into a staging folder
// and checked against its SHA-256; only when all of them arrived and matched are the
// listed files deleted, the new ones renamed into place with their run bits, and the
// version recorded, all or nothing: a failure on the way puts everything back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "update/downfile.h"

// The updater's message title.
inline const char* const kTitleUpdater = "Morv提示";

struct InstallOutcome {
  bool complete = false;   // every listed file verified and in place
  int installed = 0;       // files moved into place (none unless complete)
  bool cancelled = false;  // the user cancelled a download: nothing changed, nothing told
};

// Updates appDir from the server named by its settings. Fills DeleteList and
// UpdateList from the verified list; progress(started, total) follows the fetches
// (started 0 once the list is verified, then before each file). The outcome is told
// to the user: the success message counting the installed files, or a message
// naming what failed; a cancelled download ends the update without a word.
InstallOutcome InstallRelease(const std::string& appDir, TDownFile& downFile, std::vector<std::string>& DeleteList,
                              std::vector<std::string>& UpdateList,
                              const std::function<void(size_t started, size_t total)>& progress);
