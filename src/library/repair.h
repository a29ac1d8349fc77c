// The repair of what the check (check.h) finds, planned first so that a window can
// say what will change, then carried out on the library in memory and its document
// folder and saved:
//   - every later record of an id in use more than once gets a new id, its file
//     following it (a copy of its own when another record still names the file);
//   - each file no record names becomes a document of the top-level folder
//     找回的文档, named after its file and the file renamed to the name the
//     document file rule gives it; a file already so named keeps its id when no
//     record carries it. A name that is not UTF-8 is taken as text first
//     (FileNameAsText), so that the document's name survives the save. A file that
//     cannot be a document stays where it is;
//   - the id counter is raised above every id in use;
//   - a library read in part from a damaged file is written anew.
// Records whose file is missing and names that give no file are kept as they are,
// so a repaired library repaired again changes nothing.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/records.h"

class Library;

// The folder that takes in the files no record names.
inline const char* const kFoundFolderName = "找回的文档";

struct Adoption {
  std::string file;  // its name in the document folder
  std::string name;  // the document's
  TDocType kind = DtDoc;
  std::string text;           // the record's Text (docfiles.h)
  std::optional<int32_t> id;  // the id its file's name gives, kept; none for a new one
};

struct RepairPlan {
  std::vector<TCodeOb*> newIds;  // in the tree's top-down order
  std::vector<Adoption> adoptions;
  std::optional<int32_t> counter;  // the counter's new value
  bool rewrite = false;            // the file was read in part
  bool Empty() const { return newIds.empty() && adoptions.empty() && !counter && !rewrite; }
};

// damaged: the library was read in part from its file.
RepairPlan PlanRepair(const Library& lib, bool damaged);

enum class RepairOutcome {
  Repaired,         // saved, the file as it was kept beside it
  NothingToRepair,  // nothing changed
  NotOpened,        // no library file, or its password was refused
  ReadOnly,         // the library may not be written: nothing changed
  NotKept,          // the file as it was could not be kept: nothing changed
  NotSaved,         // repaired in memory, but the save failed (LastSaveError says why)
};

// Keeps the library file as it was beside it (KeptFileName), carries out the plan,
// ends the undo history and saves. kept: the path of the kept file.
RepairOutcome RepairAndSave(Library& lib, const RepairPlan& plan, std::string* kept = nullptr);

// The repair of a library that is not open: read as far as its file can be, then
// RepairAndSave. repaired: the library afterwards, when it was read. Throws
// StoreError when not even the file's header can be read.
RepairOutcome RepairLibraryFile(const std::string& name, const std::string& dataDir,
                                std::unique_ptr<Library>* repaired = nullptr, std::string* kept = nullptr);

// "NAME.xxk.before-repair-YYYYMMDD-HHMMSS" beside the file, the local time `when`,
// with "-N" added when that is taken.
std::string KeptFileName(const std::string& libraryFile, std::time_t when);
