/*
 * Tests how the program chooses between a portable copy and an installed layout, and how it fills
 * the data folder. ChooseProgramFolders only decides; it takes the program folder, whether that
 * folder is writable, and the XDG_DATA_HOME and home values it is passed. PrepareDataFolder then
 * creates the data subfolders and copies in the shipped templates and settings, reporting a
 * failure through its error string. Prefix builds a temporary installed tree so both steps run
 * against real files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "library/appfolder.h"
#include "library/programfolders.h"
#include "platform/fsops.h"
#include "testfiles.h"

namespace fs = std::filesystem;

namespace {

// An installed layout below a temporary prefix: <prefix>/lib/pellico/ for the
// programs, <prefix>/share/pellico/ for what they ship.
struct Prefix {
  // Declared first so the paths below, which are built from its root, find it already set up;
  // members start in declaration order.
  TempDir dir;
  std::string programs = dir.Root() + "lib/pellico/";
  std::string share = dir.Root() + "share/pellico/";
  // No trailing slash: the expected data folders append "/.local/share/Pellico/" to it.
  std::string home = dir.Root() + "home";
  Prefix() {
    fs::create_directories(programs);
    WriteFile(share + "SysFile/Blank.doc", "doc template");
    WriteFile(share + "SysFile/Blank.xls", "xls template");
    WriteFile(share + "Pirel.ini", "[Config]\nAutoSaveTime=0\n");
  }
};

}  // namespace

TEST(ProgramFolders, ChoosesPortableOrInstalledByTheProgramFolder) {
  Prefix p;
  const std::string portable = p.dir.Root() + "portable/";
  fs::create_directories(portable + kDataFolder);
  struct Case {
    const char* what;
    std::string programDir;
    bool writable;
    const char* xdg;
    bool installed;
    std::string dataDir;
    std::string resourceDir;
  };
  // A copy counts as portable only when it is writable and already has a data folder; the third
  // case is writable but has no data folder, so it is still installed. An installed data folder
  // comes from XDG_DATA_HOME only when that value is absolute, otherwise from the home. Resources
  // stay in the program folder of a portable copy; an installed copy finds them two levels up,
  // under share/pellico/.
  const Case cases[] = {
      {"writable copy with its data folder", portable, true, nullptr, false, portable, portable},
      {"the same folder, not writable", portable, false, nullptr, true, p.home + "/.local/share/Pellico/", portable},
      {"installed, XDG_DATA_HOME set", p.programs, true, "/xdg/data", true, "/xdg/data/Pellico/",
       p.programs + "../../share/pellico/"},
      {"installed, XDG_DATA_HOME relative", p.programs, false, "rel", true, p.home + "/.local/share/Pellico/",
       p.programs + "../../share/pellico/"},
      {"installed, XDG_DATA_HOME empty", p.programs, false, "", true, p.home + "/.local/share/Pellico/",
       p.programs + "../../share/pellico/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramFolders f = ChooseProgramFolders(c.programDir, c.writable, c.xdg, p.home.c_str());
    EXPECT_EQ(f.installed, c.installed);
    EXPECT_EQ(f.programDir, c.programDir);
    EXPECT_EQ(f.dataDir, c.dataDir);
    EXPECT_EQ(f.resourceDir, c.resourceDir);
  }
}

TEST(ProgramFolders, PreparesTheDataFolderOnceAndKeepsTheUsersFiles) {
  Prefix p;
  const std::string xdg = p.dir.Root() + "xdg";
  // The program folder is not writable, so the layout is installed, with its data folder under the
  // temporary xdg directory instead of a real home.
  const ProgramFolders f = ChooseProgramFolders(p.programs, false, xdg.c_str(), p.home.c_str());
  std::string error;
  ASSERT_TRUE(PrepareDataFolder(f, &error)) << error;
  const AppFolder data{f.dataDir};
  for (const char* folder : {kDataFolder, kBackupFolder, kTimedBackupFolder, kExportFolder, kSysFolder})
    EXPECT_TRUE(FolderExists(data.dir + folder)) << folder;
  EXPECT_EQ(ReadFile(data.TemplateFile(DtDoc)), "doc template");
  EXPECT_EQ(ReadFile(data.SettingsFile()), "[Config]\nAutoSaveTime=0\n");

  // The user's own settings and templates stay; a template shipped later arrives.
  WriteFile(data.SettingsFile(), "[Config]\nAutoSaveTime=5\n");
  WriteFile(data.TemplateFile(DtXls), "my own template");
  WriteFile(p.share + "SysFile/Blank.docx", "docx template");
  // A second preparation adds only what the data folder lacks: the user's edited settings and
  // template stay, and the newly shipped template is copied.
  ASSERT_TRUE(PrepareDataFolder(f, &error)) << error;
  EXPECT_EQ(ReadFile(data.SettingsFile()), "[Config]\nAutoSaveTime=5\n");
  EXPECT_EQ(ReadFile(data.TemplateFile(DtXls)), "my own template");
  EXPECT_EQ(ReadFile(data.dir + "SysFile/Blank.docx"), "docx template");
  // Nothing is written below the program folder.
  EXPECT_TRUE(fs::is_empty(p.programs));
}

TEST(ProgramFolders, TellsWhyTheDataFolderCannotBeMade) {
  Prefix p;
  WriteFile(p.dir.Root() + "blocked", "a file where the data home should be");
  // The XDG path is a file, so no data folder can be made beneath it; no home is given.
  const ProgramFolders f = ChooseProgramFolders(p.programs, false, (p.dir.Root() + "blocked").c_str(), nullptr);
  std::string error;
  EXPECT_FALSE(PrepareDataFolder(f, &error));
  EXPECT_NE(error.find(f.dataDir), std::string::npos) << error;
}

TEST(ProgramFolders, LeavesAPortableFolderAlone) {
  TempDir dir;
  fs::create_directories(dir.Root() + kDataFolder);
  const ProgramFolders f = ChooseProgramFolders(dir.Root(), true, nullptr, nullptr);
  // A null error pointer is accepted, and afterwards the folder must hold only the data folder it
  // already had.
  ASSERT_TRUE(PrepareDataFolder(f, nullptr));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{kDataFolder});
}
