// A conflict copy of the library file merged into the open library. Two machines
// changed the library while apart; the file synchroniser kept one file as NAME.xxk
// and renamed the other's, as NAME.sync-conflict-DATE-TIME-DEVICE.xxk. The documents'
// files are separate files and came across anyway. The merge takes the copy's
// changes into the records (mergetrees.h), three ways from the last save both
// descend from (savelineage.h, the library's own versions), or by ids and names
// when there is none; the copy itself is kept as a version of the library file and
// then removed, so nothing of it is lost.
//
// The window plans first, asks with the plan's counts and lines, then applies the
// plan or keeps the library as it is; varnel-tool merge applies at once and saves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "library/mergetrees.h"
#include "store/records.h"

class Library;

// What a merge of a copy would do, found without changing anything.
struct MergePlan {
  std::string copyFile;
  std::string host;                   // the device the copy came from (ConflictCopyDevice)
  std::string copyContent;            // the SHA-256 of the copy, empty when it could not be read
  std::unique_ptr<TCodeList> theirs;  // the copy's tree, null when it could not be read (why)
  std::unique_ptr<TCodeList> base;    // the last save both descend from, null when none is known
  MergeCounts counts;
  std::vector<std::string> lines;  // MergedTree::lines
  std::string why;

  bool Readable() const { return theirs != nullptr; }
  bool HasBase() const { return base != nullptr; }
};

// The device a synchroniser's conflict copy came from: "ABCDEF1" for
// "甲.sync-conflict-20261216-103000-ABCDEF1.xxk"; "其他设备" for a file named otherwise.
std::string ConflictCopyDevice(const std::string& copyFile);

// Reads the copy (a password is answered with the library's own) and finds the base.
MergePlan PlanMerge(Library& lib, const std::string& copyFile);

// Merges the copy into the records, and the document files with them, as one step of
// the undo history (an undo puts records, files and the copy back), and removes the
// copy once it is kept as a version of the library file. The next save notes the
// copy as one of its parents. False, with why, when the copy could not be read or
// kept, or the library is read-only: nothing changed then.
bool ApplyMerge(Library& lib, const MergePlan& plan, std::string& why);

// The library stays as it is: the copy is kept as a version of the library file,
// noted as set aside for the file (so that a later merge does not bring its changes
// back) and removed. Not a step of the undo history: the records do not change.
bool KeepCurrent(Library& lib, const MergePlan& plan, std::string& why);
