// varnel-tool keygen and sign-release, run as the release maker runs them; what they
// make is accepted by openssl and by the updater.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>

#include "loopbackserver.h"
#include "platform/inifile.h"
#include "platform/sha256.h"
#include "releasefixture.h"
#include "scriptedprompts.h"
#include "update/releaseinstall.h"
#include "update/releasekey.h"

namespace {

struct Result {
  int status;
  std::string out;
};

Result Tool(const ReleaseFixture& f, const std::string& args) {
  const std::string out = f.root + "tool.out";
  const std::string command =
      std::string("'") + VARNEL_TOOL_PATH + "' " + args + " >'" + out + "' 2>'" + f.root + "tool.err'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out)};
}

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

TEST(ReleaseTool, KeygenWritesAPrivateKeyForItsOwnerOnly) {
  ReleaseFixture f;
  const std::string keyFile = f.root + "release.pem";
  const Result r = Tool(f, "keygen '" + keyFile + "'");
  ASSERT_EQ(r.status, 0);
  struct stat st {};
  ASSERT_EQ(stat(keyFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string pem = ReadFile(keyFile);
  EXPECT_EQ(pem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
  EXPECT_EQ(Shell("openssl pkey -in '" + keyFile + "' -noout"), 0);
  // Standard output: base64 of the 32 raw bytes of the public key.
  const std::optional<std::string> pub = Base64Decode(r.out);
  ASSERT_TRUE(pub);
  EXPECT_EQ(*pub, PublicKeyOfPrivatePem(pem));

  // An existing key is never replaced.
  EXPECT_NE(Tool(f, "keygen '" + keyFile + "'").status, 0);
  EXPECT_EQ(ReadFile(keyFile), pem);
}

TEST(ReleaseTool, SignReleaseWithAnOpensslKeyIsVerifiedByOpenssl) {
  ReleaseFixture f;
  ASSERT_EQ(Shell("openssl genpkey -algorithm ed25519 -out '" + f.root + "k.pem'"), 0);
  ASSERT_EQ(Shell("openssl pkey -in '" + f.root + "k.pem' -pubout -out '" + f.root + "pub.pem'"), 0);
  WriteFile(f.release + "Varnel", "new manager");
  chmod((f.release + "Varnel").c_str(), 0755);
  WriteFile(f.release + "readme.txt", "notes");
  WriteFile(f.release + "Ver.txt", "[SoftAtt]\nVer= V4.3 \n");
  WriteFile(f.release + "Update.txt", "[Set]\nUpdateFileList=Varnel,readme.txt\n");
  const Result r = Tool(f, "sign-release '" + f.release + "' '" + f.root + "k.pem'");
  ASSERT_EQ(r.status, 0) << ReadFile(f.root + "tool.err");
  EXPECT_EQ(Base64Decode(r.out), PublicKeyOfPrivatePem(ReadFile(f.root + "k.pem")));
  IniFile list;
  list.Load(f.release + "Update.txt");
  EXPECT_EQ(list.GetString("SoftAtt", "Ver", ""), "V4.3");
  EXPECT_EQ(list.GetString("Hash", "Varnel", ""), Sha256Hex("new manager"));
  EXPECT_EQ(list.GetString("Run", "Varnel", ""), "1");
  EXPECT_EQ(list.GetString("Hash", "readme.txt", ""), Sha256Hex("notes"));
  EXPECT_EQ(list.GetString("Run", "readme.txt", ""), "0");
  EXPECT_EQ(Shell("openssl pkeyutl -verify -pubin -inkey '" + f.root + "pub.pem' -rawin -in '" + f.release +
                  "Update.txt' -sigfile '" + f.release + "Update.txt.sig'"),
            0);
}

TEST(ReleaseTool, WrongUseFailsWithoutSigning) {
  ReleaseFixture f;
  WriteFile(f.root + "k.pem", f.key.privatePem);
  WriteFile(f.release + "Ver.txt", "[SoftAtt]\nVer=V4.3\n");
  WriteFile(f.release + "Update.txt", "[Set]\nUpdateFileList=missing\n");
  WriteFile(f.outside + "Ver.txt", "[SoftAtt]\nVer=V4.3\n");
  // Release folders that are whole but for one thing.
  const std::map<std::string, std::string> versionFiles = {
      {"no-version/", ""},
      {"bad-version/", "[SoftAtt]\nVer=未知版本!\n"},
      {"huge-list/", "[SoftAtt]\nVer=V4.3\n"},
  };
  for (const auto& [folder, ver] : versionFiles) {
    WriteFile(f.root + folder + "Varnel", "new manager");
    WriteFile(f.root + folder + "Update.txt", "[Set]\nUpdateFileList=Varnel\n");
    if (!ver.empty()) WriteFile(f.root + folder + "Ver.txt", ver);
  }
  WriteFile(f.root + "huge-list/Update.txt",
            "[Set]\nUpdateFileList=Varnel\nDeleteFileList=" + std::string(300 * 1024, 'x') + "\n");
  const std::pair<std::string, std::string> cases[] = {
      {"keygen", f.release},
      {"keygen a b", f.release},
      {"sign-release '" + f.release + "'", f.release},
      {"sign-release '" + f.release + "' '" + f.root + "no-key.pem'", f.release},
      {"sign-release '" + f.release + "' '" + f.release + "Update.txt'", f.release},  // not a key
      {"sign-release '" + f.release + "' '" + f.root + "k.pem'", f.release},          // names a missing file
      {"sign-release '" + f.outside + "' '" + f.root + "k.pem'", f.outside},          // no Update.txt
      {"sign-release '" + f.root + "no-version/' '" + f.root + "k.pem'", f.root + "no-version/"},
      {"sign-release '" + f.root + "bad-version/' '" + f.root + "k.pem'", f.root + "bad-version/"},
      {"sign-release '" + f.root + "huge-list/' '" + f.root + "k.pem'", f.root + "huge-list/"},
  };
  for (const auto& [args, folder] : cases) {
    EXPECT_NE(Tool(f, args).status, 0) << args;
    EXPECT_FALSE(ReadFile(f.root + "tool.err").empty()) << args;
    EXPECT_EQ(ReadFile(folder + "Update.txt.sig"), "") << args;
  }
  // The usage names what the release folder must hold.
  Tool(f, "sign-release");
  EXPECT_NE(ReadFile(f.root + "tool.err").find("Ver.txt"), std::string::npos);
}

TEST(ReleaseTool, ReleaseSignedByTheToolIsInstalledByTheUpdater) {
  ReleaseFixture f;
  LoopbackServer server(f.serverRoot);
  ASSERT_TRUE(server.Running());
  const std::string publicKey = Tool(f, "keygen '" + f.root + "maker.pem'").out;
  WriteFile(f.app + "Pirel.ini", "[Update]\nServer=" + server.Base() + "\nPublicKey=" + publicKey);
  WriteFile(f.app + "Varnel", "old manager");
  chmod((f.app + "Varnel").c_str(), 0644);
  WriteFile(f.release + "Varnel", "new manager");
  chmod((f.release + "Varnel").c_str(), 0755);
  f.PublishVersion("V4.3");
  WriteFile(f.release + "Update.txt", "[Set]\nUpdateFileList=Varnel\n");
  ASSERT_EQ(Tool(f, "sign-release '" + f.release + "' '" + f.root + "maker.pem'").status, 0);
  f.CopyListToApp();

  ScriptedPrompts prompts;
  prompts.ExpectMessage("恭喜你! 升级完成! 共更新 1 个文件! :)");
  TDownFile downFile;
  std::vector<std::string> del, upd;
  EXPECT_TRUE(InstallRelease(f.app, downFile, del, upd, [](size_t, size_t) {}).complete);
  EXPECT_EQ(ReadFile(f.app + "Varnel"), "new manager");
  struct stat st {};
  ASSERT_EQ(stat((f.app + "Varnel").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "the run bit comes with the signed list";
}

}  // namespace
