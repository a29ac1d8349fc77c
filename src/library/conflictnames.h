// The names file synchronisers give a conflict copy: when two machines changed one
// file while apart, the synchroniser keeps one content under the file's name and the
// other beside it, under a name made from the file's name. Each keeps the file's
// extension last and puts its tag before it (after the name when it has none):
//
//   Syncthing           合同_5.sync-conflict-20261216-103000-ABCDEF1.docx
//                       (the device: the first 7 characters of its id, in
//                       upper case; older versions leave it out)
//   Nextcloud, ownCloud 合同_5 (conflicted copy 2026-12-16 103000).docx
//                       合同_5 (conflicted copy alice 2026-12-16 103000).docx
//                       合同_5_conflict-20261216-103000.docx (before 2.5)
//   Dropbox             合同_5 (lee's conflicted copy 2026-12-16).docx, or
//                       "... 2026-12-16 (1))" for a second one of that day;
//                       Maestral's "(lee's conflicting copy 2026-12-16)" too
//   Seafile             合同_5 (SFConflict lee@example.com 2026-12-16-10-30-00).docx
//   Resilio Sync        合同_5.Conflict.docx, 合同_5.Conflict2.docx
//
// Only these forms are taken for conflict copies, with their dates and times valid:
// "合同 (1).doc" or "report.sync-conflict.doc" are files of their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class Synchroniser { Syncthing, Nextcloud, Dropbox, Seafile, Resilio };

struct ConflictName {
  Synchroniser synchroniser = Synchroniser::Syncthing;
  std::string original;  // the name of the file it is a copy of
  std::string device;    // the device, host, user or e-mail address named; empty when none
  std::string time;      // "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DD" for a date alone; empty when none

  bool operator==(const ConflictName&) const = default;
};

// What a file's name (no folder) says when it is a conflict copy's.
std::optional<ConflictName> ParseConflictName(std::string_view fileName);

// "syncthing", "nextcloud", "dropbox", "seafile", "resilio".
const char* SynchroniserName(Synchroniser synchroniser);

// The label a conflict copy's version takes in its document's history:
// "冲突副本 ABCDEF1 2026-12-16 10:30:00", with what the name gives of the two.
std::string ConflictLabel(const ConflictName& name);
