// merge: a synchroniser's conflict copy of a library file merged into the library
// (library/librarymerge.h), as Varnel merges it, and saved.
#include <iostream>

#include "commands.h"
#include "folderheld.h"
#include "library/library.h"
#include "library/librarymerge.h"
#include "libraryargument.h"
#include "libraryjson.h"
#include "store/storefile.h"

int RunMerge(int argc, char** argv) {
  const bool force = TakeForce(argc, argv);
  // Once --force is taken, exactly LIBFILE and COPY must remain.
  if (argc != 2) return Complain("usage: varnel-tool merge [--force] LIBFILE COPY");
  // A folder that a running Varnel holds is refused before the library is even loaded.
  if (!MayWriteInto(argv[0], force)) return kExitHeld;
  const std::string copy = argv[1];
  return OnLibrary(argv[0], [&](const std::string& name, const std::string& dataDir) {
    std::unique_ptr<Library> lib = Library::Load(name, dataDir, false);
    if (!lib) return Refused(argv[0]);
    const MergePlan plan = PlanMerge(*lib, copy);
    std::string why;
    // When a merge cannot be applied, its reason is returned and the library is not saved.
    if (!ApplyMerge(*lib, plan, why)) return Complain(why);
    // The library is saved only after the whole merge has been applied.
    if (!lib->Save(false)) return Complain(LastSaveError());
    const MergeCounts& counts = plan.counts;
    // Prints one JSON line of the plan's counts. base is "history" when the plan has a base and
    // "none" when it has not.
    std::cout << Json{{"base", plan.HasBase() ? "history" : "none"},
                      {"added", counts.added},
                      {"changed", counts.changed},
                      {"deleted", counts.deleted},
                      {"kept_both", counts.keptBoth},
                      {"renumbered", counts.renumbered}}
                     .dump()
              << std::endl;
    return 0;
  });
}
