// The update list: SplitList, the names that may be used below the folder, and
// reading the two lists, once, with the settings-file reader's error dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "releasefixture.h"
#include "scriptedprompts.h"
#include "update/updatelist.h"

namespace {

using List = std::vector<std::string>;

struct SplitCase {
  const char* text;
  const char* separator;
  List before;
  List after;
};

TEST(SplitList, TableOfCases) {
  const SplitCase cases[] = {
      {"a.exe,b.dll", ",", {"old"}, {"a.exe", "b.dll"}},
      {"a.exe", ",", {}, {"a.exe"}},
      {"a,,b", ",", {}, {"a", "", "b"}},
      {"a,", ",", {}, {"a", ""}},
      {",a", ",", {}, {"", "a"}},
      {",", ",", {}, {"", ""}},
      {" a , b ", ",", {}, {" a ", " b "}},  // blanks kept
      {"a::b::c", "::", {}, {"a", "b", "c"}},
      {"甲.doc,乙.xls", ",", {}, {"甲.doc", "乙.xls"}},
      {"", ",", {"kept"}, {"kept"}},    // empty text: list untouched
      {"a,b", "", {"kept"}, {"kept"}},  // empty separator: list untouched
  };
  for (const SplitCase& c : cases) {
    List list = c.before;
    SplitList(c.text, c.separator, &list);
    EXPECT_EQ(list, c.after) << "text \"" << c.text << "\" separator \"" << c.separator << "\"";
  }
  SplitList("a,b", ",", nullptr);  // a missing list: nothing happens
}

TEST(IsNameInsideFolder, TableOfNames) {
  const std::pair<const char*, bool> cases[] = {
      {"Varnel", true},
      {"SysFile/Word.doc", true},
      {"SysFile\\Word.doc", true},
      {"信息库文件/说明.txt", true},
      {"a..b", true},
      {"..a", true},
      {"", false},
      {"..", false},
      {"../Varnel", false},
      {"..\\Varnel", false},
      {"sub/../../Varnel", false},
      {"sub\\..\\..\\Varnel", false},
      {"sub/..", false},
      {"/etc/passwd", false},
      {"\\Varnel", false},
      {"C:Varnel", false},
      {"c:\\Windows\\x.dll", false},
      {"z:/x", false},
      {".", false},
      {"./Varnel", false},
      {"sub//x", false},
      {"sub/", false},
  };
  for (const auto& [name, inside] : cases) EXPECT_EQ(IsNameInsideFolder(name), inside) << "\"" << name << "\"";
}

TEST(IsNameInsideFolder, NulInsideNameIsRefused) { EXPECT_FALSE(IsNameInsideFolder(std::string("a\0/../b", 7))); }

TEST(ReadIniValue, MissingFileShowsTheErrorDialogAndAnswersEmpty) {
  ReleaseFixture f;
  ScriptedPrompts prompts;
  prompts.ExpectMessage("读配置文件" + f.app + "Update.txt不存在");
  EXPECT_EQ(ReadIniValue(f.app, "Update.txt", "Set", "UpdateFileList"), "");
  EXPECT_EQ(prompts.last().text, "读配置文件" + f.app + "Update.txt不存在");
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
}

TEST(ReadIniValue, PresentFileAnswersTheValueOrEmpty) {
  ReleaseFixture f;
  WriteFile(f.app + "Update.txt", "[Set]\nUpdateFileList=a,b\n");
  ScriptedPrompts prompts;  // no dialog expected
  EXPECT_EQ(ReadIniValue(f.app, "Update.txt", "Set", "UpdateFileList"), "a,b");
  EXPECT_EQ(ReadIniValue(f.app, "Update.txt", "set", "updatefilelist"), "a,b");
  EXPECT_EQ(ReadIniValue(f.app, "Update.txt", "Set", "DeleteFileList"), "");
  EXPECT_EQ(ReadIniValue(f.app, "Update.txt", "Other", "UpdateFileList"), "");
}

TEST(ReadUpdateList, MissingListAsksOnceAndLeavesBothListsEmpty) {
  ReleaseFixture f;
  ScriptedPrompts prompts;  // a second question would fail the test
  prompts.ExpectMessage("Update.txt不存在");
  List del{"old"}, upd{"old"};
  ReadUpdateList(f.app, del, upd);
  EXPECT_TRUE(del.empty());
  EXPECT_TRUE(upd.empty());
}

TEST(ReadUpdateList, FillsBothListsInOrder) {
  ReleaseFixture f;
  WriteFile(f.app + "Update.txt", "[Set]\nDeleteFileList=old.dll\nUpdateFileList=Varnel,SysFile/Word.doc,\n");
  ScriptedPrompts prompts;
  List del, upd;
  ReadUpdateList(f.app, del, upd);
  EXPECT_EQ(del, List{"old.dll"});
  EXPECT_EQ(upd, (List{"Varnel", "SysFile/Word.doc", ""}));
}

// A list as large as a download may be is read; a larger one (here a sparse file of
// 256 MiB) is told and left unread, both lists empty.
TEST(ReadUpdateList, AListLargerThanADownloadMayBeIsToldAndLeftUnread) {
  ReleaseFixture f;
  const std::string list = "[Set]\nUpdateFileList=Varnel\n;";
  WriteFile(f.app + "Update.txt", list + std::string(kListFileMaxBytes - list.size(), 'x'));
  List del, upd;
  {
    ScriptedPrompts prompts;
    ReadUpdateList(f.app, del, upd);
    EXPECT_EQ(upd, List{"Varnel"});
  }
  std::filesystem::resize_file(f.app + "Update.txt", std::uintmax_t(256) << 20);
  ScriptedPrompts prompts;
  prompts.ExpectMessage("读配置文件" + f.app + "Update.txt失败：文件大于 256 KiB，不予读取");
  ReadUpdateList(f.app, del, upd);
  EXPECT_EQ(prompts.last().icon, MsgIcon::Error);
  EXPECT_TRUE(del.empty());
  EXPECT_TRUE(upd.empty());
}

TEST(ReadUpdateList, SetWithoutKeysGivesEmptyListsWithoutADialog) {
  ReleaseFixture f;
  WriteFile(f.app + "Update.txt", "[Set]\n");
  ScriptedPrompts prompts;
  List del{"x"}, upd{"y"};
  ReadUpdateList(f.app, del, upd);
  EXPECT_TRUE(del.empty());
  EXPECT_TRUE(upd.empty());
}

}  // namespace
