// Settings files: case-insensitive keys, defaults, numbers, keeping other lines,
// and files written in code page 936.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/fsops.h"
#include "platform/inifile.h"

namespace fs = std::filesystem;

namespace {

std::string TempFile(const std::string& name, const std::string& content) {
  // The process id in the name keeps parallel runs apart. Content is written raw, so files with
  // bytes other than UTF-8 can be made.
  fs::path p = fs::temp_directory_path() / ("ini_" + std::to_string(::getpid()) + "_" + name);
  std::ofstream(p, std::ios::binary) << content;
  return p.string();
}

TEST(IniFile, ReadsKeysIgnoringCaseWithDefaults) {
  IniFile ini;
  ASSERT_TRUE(ini.Load(TempFile("a.ini", "[Config]\nAutoSaveTime=5\nisdelorgnode=0\n")));
  // Section and key both match ignoring case.
  EXPECT_EQ(ini.GetInt("config", "AUTOSAVETIME", 0), 5);
  EXPECT_EQ(ini.GetInt("Config", "IsDelOrgNode", 1), 0);
  EXPECT_EQ(ini.GetInt("Config", "Missing", 1), 1);
  EXPECT_EQ(ini.GetString("Nope", "Ver", "未知版本!"), "未知版本!");
  // missing_dir does not exist, so the file is never written and Load fails.
  EXPECT_FALSE(ini.Load(TempFile("missing_dir/none.ini", "")));
}

TEST(IniFile, NumbersThatAreNotWholeReadAsDefaultAndHugeOnesSaturate) {
  IniFile ini;
  ASSERT_TRUE(ini.Load(TempFile("n.ini", "[C]\na=abc\nb= 12 \nc=-3\nd=99999999999999999999999\ne=\n")));
  // "abc" is no whole number and gives the default. Blanks around 12 are ignored, a sign is kept,
  // and the huge value saturates at LLONG_MAX.
  EXPECT_EQ(ini.GetInt("C", "a", 7), 7);
  EXPECT_EQ(ini.GetInt("C", "b", 7), 12);
  EXPECT_EQ(ini.GetInt("C", "c", 7), -3);
  EXPECT_EQ(ini.GetInt("C", "d", 7), LLONG_MAX);
  // An empty value gives the default too.
  EXPECT_EQ(ini.GetInt("C", "e", 7), 7);
}

TEST(IniFile, SavingKeepsOtherSectionsAndComments) {
  std::string path =
      TempFile("s.ini", "; settings\n[Config]\nAutoSaveTime=0\nIsDelOrgNode=1\n[Update]\nServer=http://127.0.0.1:1\n");
  IniFile ini;
  ASSERT_TRUE(ini.Load(path));
  ini.SetInt("Config", "AutoSaveTime", 10);
  // Save rewrites only the changed line, keeping the comment, the other key and the Update
  // section.
  ASSERT_TRUE(ini.Save(path));
  IniFile again;
  ASSERT_TRUE(again.Load(path));
  EXPECT_EQ(again.GetInt("Config", "AutoSaveTime", 0), 10);
  EXPECT_EQ(again.GetInt("Config", "IsDelOrgNode", 0), 1);
  EXPECT_EQ(again.GetString("Update", "Server", ""), "http://127.0.0.1:1");
  std::string text;
  ASSERT_TRUE(ReadWholeFile(path, text));
  EXPECT_NE(text.find("; settings"), std::string::npos);
  EXPECT_NE(text.find("AutoSaveTime=10"), std::string::npos);
}

TEST(IniFile, TextsComeBackExactlyAndReadersOfTheKeyAloneSeeAPlainForm) {
  // One file serves every case; each Save overwrites it.
  const std::string path = TempFile("t.ini", "");
  struct Case {
    std::string value;
    std::string plain;  // what a reader of the key alone finds
  } cases[] = {
      {" a", "a"},    {"a ", "a"}, {"a\nb", "a b"}, {"\ta\r\n", "a"}, {"；", "；"}, {"50% off", "50% off"},
      {"%41", "%41"}, {"", ""},    {" ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    IniFile ini;
    ini.SetText("Item", "Name", c.value);
    ASSERT_TRUE(ini.Save(path));
    IniFile again;
    ASSERT_TRUE(again.Load(path));
    // GetText gives back exactly what SetText stored, blanks and line breaks included.
    EXPECT_EQ(again.GetText("Item", "Name", "?"), c.value);
    // GetString sees the plain form: blanks and controls trimmed at the ends, an inner line break
    // turned into a blank, a lone blank becoming empty.
    EXPECT_EQ(again.GetString("Item", "Name", "?"), c.plain);
  }
  // A value written plainly over an exact one leaves nothing of the old behind.
  IniFile ini;
  ini.SetText("Item", "Name", " a");
  ini.SetText("Item", "Name", "b");
  // Setting a plain value after an exact one leaves no trace of the exact one.
  EXPECT_EQ(ini.GetText("Item", "Name", "?"), "b");
  // Files written before texts were kept exactly read as they always did.
  ASSERT_TRUE(ini.Load(TempFile("old.ini", "[Item]\nName= 旧 \n")));
  // A value stored without SetText reads through GetText as the plain, trimmed form.
  EXPECT_EQ(ini.GetText("Item", "Name", "?"), "旧");
  EXPECT_EQ(ini.GetText("Item", "Missing", "?"), "?");
}

TEST(IniFile, ReadsCodePage936Files) {
  // "[SoftAtt]\nName=信息\n" with 信息 in code page 936.
  IniFile ini;
  ASSERT_TRUE(ini.Load(TempFile("gbk.ini", "[SoftAtt]\nName=\xD0\xC5\xCF\xA2\n")));
  // The bytes of code page 936 come back from GetString as UTF-8.
  EXPECT_EQ(ini.GetString("SoftAtt", "Name", ""), "信息");
}

}  // namespace
