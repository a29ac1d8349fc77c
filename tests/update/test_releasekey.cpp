// Release keys, signatures, digests and the signing of a release folder; keys and
// signatures made by the openssl command are accepted and ours are accepted by it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/inifile.h"
#include "platform/sha256.h"
#include "releasefixture.h"
#include "update/releasekey.h"
#include "update/releasesign.h"
#include "update/updateserver.h"

namespace {

// Output is discarded, and the std::system status is returned, which is 0 only when the command
// succeeds.
int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

TEST(ReleaseKey, SignaturesVerifyOnlyForTheSameBytesAndKey) {
  const ReleaseKeyPair a = *GenerateReleaseKey();
  const ReleaseKeyPair b = *GenerateReleaseKey();
  // Ed25519 public keys are 32 bytes and signatures are 64 bytes.
  EXPECT_EQ(a.publicRaw.size(), kEd25519PublicKeyBytes);
  EXPECT_NE(a.publicRaw, b.publicRaw);
  EXPECT_EQ(PublicKeyOfPrivatePem(a.privatePem), a.publicRaw);

  const std::string list = "[Set]\nUpdateFileList=Varnel\n";
  const std::string sig = *SignMessage(a.privatePem, list);
  EXPECT_EQ(sig.size(), kEd25519SignatureBytes);
  EXPECT_TRUE(VerifySignature(a.publicRaw, list, sig));
  EXPECT_FALSE(VerifySignature(b.publicRaw, list, sig));
  EXPECT_FALSE(VerifySignature(a.publicRaw, list + " ", sig));
  std::string flipped = sig;
  // Flipping one bit inside the signature must break it.
  flipped[10] ^= 1;
  EXPECT_FALSE(VerifySignature(a.publicRaw, list, flipped));
  // One byte short of a full signature, and below that a public key one byte short.
  EXPECT_FALSE(VerifySignature(a.publicRaw, list, sig.substr(0, 63)));
  EXPECT_FALSE(VerifySignature(a.publicRaw.substr(0, 31), list, sig));
  EXPECT_FALSE(VerifySignature(a.publicRaw, list, ""));
}

TEST(ReleaseKey, NonKeysAreRefused) {
  EXPECT_FALSE(PublicKeyOfPrivatePem("not a key"));
  // An empty PEM yields no signature.
  EXPECT_FALSE(SignMessage("", "x"));
  // An RSA key is a private key, but not a release key.
  ReleaseFixture f;
  // 1024-bit RSA keeps generation fast. Only the key type matters here.
  ASSERT_EQ(Shell("openssl genpkey -algorithm rsa -pkeyopt rsa_keygen_bits:1024 -out " + f.root + "rsa.pem"), 0);
  EXPECT_FALSE(SignMessage(ReadFile(f.root + "rsa.pem"), "x"));
}

TEST(ReleaseKey, Base64TableOfTexts) {
  const std::pair<std::string, std::string> pairs[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\0\xff", 2), "AP8="}};
  for (const auto& [bytes, text] : pairs) {
    EXPECT_EQ(Base64Encode(bytes), text);
    EXPECT_EQ(Base64Decode(text), bytes) << text;
  }
  // Whitespace around the text is ignored.
  EXPECT_EQ(Base64Decode("  Zm9v\n"), "foo");
  // Refused: a length that is not a multiple of 4, "=" not at the end, a character outside the
  // alphabet, padding followed by more data, and padding alone.
  for (const char* bad : {"Zm9", "Zm9v=", "Z=m9", "Zm=v", "Zm9*", "Zg==Zg==", "===="})
    EXPECT_FALSE(Base64Decode(bad)) << bad;
}

TEST(ReleaseKey, InteroperatesWithTheOpensslCommand) {
  ReleaseFixture f;
  // A key made by openssl signs with our code; openssl verifies our signature.
  ASSERT_EQ(Shell("openssl genpkey -algorithm ed25519 -out " + f.root + "k.pem"), 0);
  ASSERT_EQ(Shell("openssl pkey -in " + f.root + "k.pem -pubout -out " + f.root + "pub.pem"), 0);
  const std::string message = "[Set]\nUpdateFileList=甲.doc\n";
  WriteFile(f.root + "msg", message);
  WriteFile(f.root + "ours.sig", *SignMessage(ReadFile(f.root + "k.pem"), message));
  EXPECT_EQ(Shell("openssl pkeyutl -verify -pubin -inkey " + f.root + "pub.pem -rawin -in " + f.root + "msg -sigfile " +
                  f.root + "ours.sig"),
            0);
  // openssl's own signature verifies with the raw public key we read from its key.
  ASSERT_EQ(Shell("openssl pkeyutl -sign -inkey " + f.root + "k.pem -rawin -in " + f.root + "msg -out " + f.root +
                  "theirs.sig"),
            0);
  const std::string pub = *PublicKeyOfPrivatePem(ReadFile(f.root + "k.pem"));
  EXPECT_TRUE(VerifySignature(pub, message, ReadFile(f.root + "theirs.sig")));
  // Our generated PEM is a key openssl reads, with the same public half.
  WriteFile(f.root + "gen.pem", f.key.privatePem);
  ASSERT_EQ(Shell("openssl pkey -in " + f.root + "gen.pem -pubout -outform DER -out " + f.root + "gen.der"), 0);
  const std::string der = ReadFile(f.root + "gen.der");
  // For Ed25519 the DER public key ends in the 32 raw key bytes, so the last 32 bytes must equal
  // our raw key.
  EXPECT_EQ(der.substr(der.size() - 32), f.key.publicRaw);
}

TEST(ReleaseKey, BuiltInKeyIsTheProjectsPublicKeyFile) {
  ReleaseFixture f;  // an application folder without "Pirel.ini"
  // The file holds the key as base64 text. It must decode to exactly 32 bytes and be the key used
  // when Pirel.ini is absent.
  const std::optional<std::string> fromFile = Base64Decode(ReadFile(PELLICO_RELEASE_PUBLIC_KEY_FILE));
  ASSERT_TRUE(fromFile);
  EXPECT_EQ(fromFile->size(), kEd25519PublicKeyBytes);
  EXPECT_EQ(ReleasePublicKey(f.app), fromFile);
}

TEST(ReleaseKey, SettingsReplaceTheKeyAndTheServer) {
  ReleaseFixture f;
  // The trailing slash given here is dropped from the base below.
  f.PointAppAt("http://127.0.0.1:8/");
  EXPECT_EQ(ReleasePublicKey(f.app), f.key.publicRaw);
  EXPECT_EQ(UpdateServerBase(f.app), "http://127.0.0.1:8");
  EXPECT_EQ(ServerFileAddress(f.app, "Ver.txt"), "http://127.0.0.1:8/DeRari/Varnel/Ver.txt");
  // Backslashes become "/", and a space is percent-encoded.
  EXPECT_EQ(ServerFileAddress(f.app, "SysFile\\a b.doc"), "http://127.0.0.1:8/DeRari/Varnel/SysFile/a%20b.doc");
  // The UTF-8 bytes of the name are percent-encoded one by one.
  EXPECT_EQ(ServerFileAddress(f.app, "甲"), "http://127.0.0.1:8/DeRari/Varnel/%E7%94%B2");
  // "abc" is not valid base64 because its length is 3. "AAAA" decodes, but to 3 bytes, not 32.
  for (const char* bad : {"PublicKey=abc\n", "PublicKey=AAAA\n"}) {
    WriteFile(f.app + "Pirel.ini", std::string("[Update]\n") + bad);
    // A bad key setting yields no key, rather than falling back to the built-in one.
    EXPECT_FALSE(ReleasePublicKey(f.app)) << bad;
  }
}

TEST(SignReleaseFolder, WritesHashesThenSignsTheFinalBytes) {
  ReleaseFixture f;
  WriteFile(f.release + "Varnel", "new manager");
  chmod((f.release + "Varnel").c_str(), 0755);
  WriteFile(f.release + "SysFile/Word.doc", "template");
  f.PublishVersion("V4.3");
  WriteFile(f.release + "Update.txt",
            "; release 4.3\n[SoftAtt]\nVer=V4.1\n[Set]\nDeleteFileList=old.dll\n"
            "UpdateFileList=Varnel,SysFile/Word.doc,\n");
  std::string error;
  ASSERT_TRUE(SignReleaseFolder(f.release, f.key.privatePem, error)) << error;
  IniFile list;
  ASSERT_TRUE(list.Load(f.release + "Update.txt"));
  // Signing copies the version from Ver.txt into the list, writes a Hash entry for each file, and
  // writes a Run entry of 1 or 0 from the file's execute bit.
  EXPECT_EQ(list.GetString("SoftAtt", "Ver", ""), "V4.3");  // Ver.txt's, whatever the list said
  EXPECT_EQ(list.GetString("Hash", "Varnel", ""), Sha256Hex("new manager"));
  EXPECT_EQ(list.GetString("Run", "Varnel", ""), "1");
  EXPECT_EQ(list.GetString("Hash", "SysFile/Word.doc", ""), Sha256Hex("template"));
  EXPECT_EQ(list.GetString("Run", "SysFile/Word.doc", ""), "0");
  EXPECT_EQ(list.GetString("Set", "DeleteFileList", ""), "old.dll");
  // The signature covers the list as rewritten, not the bytes that were written above.
  EXPECT_TRUE(
      VerifySignature(f.key.publicRaw, ReadFile(f.release + "Update.txt"), ReadFile(f.release + "Update.txt.sig")));
  // Signing again (after a file changed) replaces the hash and the signature.
  WriteFile(f.release + "Varnel", "newer manager");
  ASSERT_TRUE(SignReleaseFolder(f.release, f.key.privatePem, error)) << error;
  list.Load(f.release + "Update.txt");
  EXPECT_EQ(list.GetString("Hash", "Varnel", ""), Sha256Hex("newer manager"));
  EXPECT_TRUE(
      VerifySignature(f.key.publicRaw, ReadFile(f.release + "Update.txt"), ReadFile(f.release + "Update.txt.sig")));
}

TEST(SignReleaseFolder, RefusesWhatTheUpdaterCouldNotInstall) {
  struct Case {
    const char* updateList;
    const char* expectedInError;
  };
  const Case cases[] = {
      {"Varnel,missing.dll", "missing.dll"},
      {"../outside.txt", "../outside.txt"},
      {"/etc/hosts", "/etc/hosts"},
      {"C:x", "C:x"},
      {"SysFile", "SysFile"},  // a folder, not a file
      {"Varnel,VARNEL", "letter case"},
  };
  for (const Case& c : cases) {
    ReleaseFixture f;
    WriteFile(f.release + "Varnel", "v");
    WriteFile(f.release + "VARNEL", "V");
    WriteFile(f.release + "SysFile/a", "a");
    f.PublishVersion("V4.3");
    WriteFile(f.release + "Update.txt", std::string("[Set]\nUpdateFileList=") + c.updateList + "\n");
    std::string error;
    EXPECT_FALSE(SignReleaseFolder(f.release, f.key.privatePem, error)) << c.updateList;
    EXPECT_NE(error.find(c.expectedInError), std::string::npos) << error;
    struct stat st;
    // A refused folder gets no signature file.
    EXPECT_NE(stat((f.release + "Update.txt.sig").c_str(), &st), 0) << c.updateList;
  }
  ReleaseFixture f;
  std::string error;
  WriteFile(f.release + "Update.txt", "[Set]\n");
  // Without the release's version the updater would refuse the list.
  for (const char* ver : {"", "[SoftAtt]\nVer=\n", "[SoftAtt]\nVer=4.3 beta\n"}) {
    // The empty case writes nothing, so Ver.txt is absent for the first round.
    if (*ver) WriteFile(f.release + "Ver.txt", ver);
    EXPECT_FALSE(SignReleaseFolder(f.release, f.key.privatePem, error)) << ver;
    EXPECT_NE(error.find("Ver.txt"), std::string::npos) << error;
  }
  f.PublishVersion("V4.3");
  // A bad private key is refused even though Ver.txt and the list are valid.
  EXPECT_FALSE(SignReleaseFolder(f.release, "no key", error));
  std::filesystem::remove(f.release + "Update.txt");
  EXPECT_FALSE(SignReleaseFolder(f.release, f.key.privatePem, error));  // no Update.txt
  struct stat st;
  // No failure along this path wrote a signature file.
  EXPECT_NE(stat((f.release + "Update.txt.sig").c_str(), &st), 0);
}

}  // namespace
