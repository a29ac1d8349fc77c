// The names synchronisers give conflict copies: what each form says, and names that
// only look like one.
#include <gtest/gtest.h>

#include "library/conflictnames.h"

namespace {

// One row of the parsing table: a file name as a synchroniser leaves it, and the fields
// ParseConflictName is expected to return for it.
struct NameCase {
  const char* file;
  Synchroniser synchroniser;
  const char* original;
  // Empty when the form carries no device, as in older tagged names with no trailing id and in
  // forms that end at the date.
  const char* device;
  // Given as "YYYY-MM-DD HH:MM:SS" when the name holds a date and a time, as the date alone when
  // it holds only a date, and empty when it holds neither.
  const char* time;
};

const NameCase kConflictCopies[] = {
    {"合同_5.sync-conflict-20261216-103000-ABCDEF1.docx", Synchroniser::Syncthing, "合同_5.docx", "ABCDEF1",
     "2026-12-16 10:30:00"},
    {"XxkList.sync-conflict-20280229-235959-Z234567.mrv", Synchroniser::Syncthing, "XxkList.mrv", "Z234567",
     "2028-02-29 23:59:59"},
    // Older Syncthing names no device; a file without extension takes the tag last.
    {"说明_7.sync-conflict-20261216-103000.xls", Synchroniser::Syncthing, "说明_7.xls", "", "2026-12-16 10:30:00"},
    {"扫描_9.sync-conflict-20261216-103000-ABCDEF1", Synchroniser::Syncthing, "扫描_9", "ABCDEF1",
     "2026-12-16 10:30:00"},
    // Only the last extension is the file's: the tag goes before it.
    {"v1.2_4.sync-conflict-20261216-103000-ABCDEF1.tar", Synchroniser::Syncthing, "v1.2_4.tar", "ABCDEF1",
     "2026-12-16 10:30:00"},
    {".hidden.sync-conflict-20261216-103000-ABCDEF1", Synchroniser::Syncthing, ".hidden", "ABCDEF1",
     "2026-12-16 10:30:00"},
    // A copy of a copy is a copy of the first copy.
    {"甲.sync-conflict-20261216-103000-ABCDEF1.sync-conflict-20261217-090000-BCDEFG2.xxk", Synchroniser::Syncthing,
     "甲.sync-conflict-20261216-103000-ABCDEF1.xxk", "BCDEFG2", "2026-12-17 09:00:00"},
    {"index.sync-conflict-20261216-103000-ABCDEF1.json", Synchroniser::Syncthing, "index.json", "ABCDEF1",
     "2026-12-16 10:30:00"},
    {"合同_5 (conflicted copy 2026-12-16 103000).docx", Synchroniser::Nextcloud, "合同_5.docx", "",
     "2026-12-16 10:30:00"},
    {"合同_5 (conflicted copy Jane Doe 2026-12-16 103000).docx", Synchroniser::Nextcloud, "合同_5.docx", "Jane Doe",
     "2026-12-16 10:30:00"},
    {"合同_5 (conflicted copy 2026-12-16 103000)", Synchroniser::Nextcloud, "合同_5", "", "2026-12-16 10:30:00"},
    {"合同_5_conflict-20261216-103000.docx", Synchroniser::Nextcloud, "合同_5.docx", "", "2026-12-16 10:30:00"},
    {"合同_5_conflict-alice-20261216-103000.docx", Synchroniser::Nextcloud, "合同_5.docx", "alice",
     "2026-12-16 10:30:00"},
    {"合同_5 (Lee's conflicted copy 2026-12-16).docx", Synchroniser::Dropbox, "合同_5.docx", "Lee", "2026-12-16"},
    {"合同_5 (Lee’s conflicted copy 2026-12-16 (1)).docx", Synchroniser::Dropbox, "合同_5.docx", "Lee", "2026-12-16"},
    {"合同 (草稿)_5 (办公室 PC's conflicting copy).docx", Synchroniser::Dropbox, "合同 (草稿)_5.docx", "办公室 PC", ""},
    {"合同_5 (SFConflict lee@example.com 2026-12-16-10-30-00).docx", Synchroniser::Seafile, "合同_5.docx",
     "lee@example.com", "2026-12-16 10:30:00"},
    {"合同_5 (SFConflict 2026-12-16-10-30-00).docx", Synchroniser::Seafile, "合同_5.docx", "", "2026-12-16 10:30:00"},
    {"合同_5.Conflict.docx", Synchroniser::Resilio, "合同_5.docx", "", ""},
    {"合同_5.Conflict2.docx", Synchroniser::Resilio, "合同_5.docx", "", ""},
    {"合同_5.Conflict", Synchroniser::Resilio, "合同_5", "", ""},
};

// SCOPED_TRACE puts the row's file name into any failure message. ASSERT_TRUE leaves the whole
// test at the first name that fails to parse, so the rows after it go unchecked until that one
// parses.
TEST(ConflictNames, EachFormGivesTheOriginalTheDeviceAndTheTime) {
  for (const NameCase& c : kConflictCopies) {
    SCOPED_TRACE(c.file);
    const std::optional<ConflictName> name = ParseConflictName(c.file);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, (ConflictName{c.synchroniser, c.original, c.device, c.time}));
  }
}

// Each near-miss must give no result. The cases cover a missing digit, a lower-case or
// eight-character device id, impossible dates (month 13, 29 February 2027, hour 24), a tag that is
// not before the last extension, a tag with nothing before it, a date that is too short for its
// form, and the empty string.
TEST(ConflictNames, NamesThatOnlyLookLikeConflictCopiesAreFilesOfTheirOwn) {
  for (const char* file : {
           "合同 (1).doc",
           "合同_5.doc",
           "report.sync-conflict.doc",
           "report.sync-conflict-2026121-103000-ABCDEF1.doc",    // a digit short
           "report.sync-conflict-20261216-103000-abcdef1.doc",   // a device id is upper case
           "report.sync-conflict-20261216-103000-ABCDEF18.doc",  // and 7 long
           "report.sync-conflict-20261316-103000-ABCDEF1.doc",   // no 13th month
           "report.sync-conflict-20270229-103000-ABCDEF1.doc",   // 2027 is no leap year
           "report.sync-conflict-20261216-243000-ABCDEF1.doc",   // no hour 24
           "report.sync-conflict-20261216-103000-ABCDEF1.doc.bak",
           ".sync-conflict-20261216-103000-ABCDEF1",  // a copy of nothing
           "Romeo and Juliet (Conflicts between families).pdf",
           "notes (conflicted copy).txt",
           "notes (conflicted copy 2026-12-16).txt",
           "合同 (conflicted copy 2026-12-16 103000)_5.doc",  // a document so named: its id follows
           "notes (Lee conflicted copy 2026-12-16).txt",
           "notes (SFConflict lee@example.com 2026-12-16).txt",
           "notes.conflict.txt",
           "notes.Conflicts.txt",
           "XxkList.mrv.sync-conflict-20261216-103000-ABCDEF1.merged.x",
           "",
       }) {
    // The streamed name shows which entry failed, since this loop sets no SCOPED_TRACE.
    EXPECT_FALSE(ParseConflictName(file)) << file;
  }
}

// In the rows below, the label is the fixed prefix followed by the device and then the time, each
// only when present and separated by single spaces. The original file name never appears in it, so
// a name with no device or time gives the bare prefix.
TEST(ConflictNames, TheLabelSaysWhatTheNameGives) {
  const struct {
    ConflictName name;
    const char* label;
  } cases[] = {
      {{Synchroniser::Syncthing, "a.doc", "ABCDEF1", "2026-12-16 10:30:00"}, "冲突副本 ABCDEF1 2026-12-16 10:30:00"},
      {{Synchroniser::Nextcloud, "a.doc", "", "2026-12-16 10:30:00"}, "冲突副本 2026-12-16 10:30:00"},
      {{Synchroniser::Dropbox, "a.doc", "Lee", ""}, "冲突副本 Lee"},
      {{Synchroniser::Resilio, "a.doc", "", ""}, "冲突副本"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConflictLabel(c.name), c.label);
  // Only one synchroniser's name string is checked here.
  EXPECT_STREQ(SynchroniserName(Synchroniser::Seafile), "seafile");
}

}  // namespace
