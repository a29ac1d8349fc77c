/*
 * Builds the folder layout of the update tests inside a TempDir and publishes releases into the
 * folder the server serves. PointAppAt writes the application's settings with the server address
 * and the public half of a key generated for each fixture. PublishVersion, PublishRelease and
 * PublishSignedList write Ver.txt and Update.txt, and the latter two sign with the private half of
 * that key.
 */
#include "releasefixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "update/releasesign.h"

namespace fs = std::filesystem;

ReleaseFixture::ReleaseFixture() {
  // dir_ already exists here, because the constructor body runs after every member is built.
  root = dir_.Root();
  app = root + "app/";
  serverRoot = root + "server/";
  release = serverRoot + "DeRari/Varnel/";
  outside = root + "outside/";
  for (const std::string& dir : {app, release, outside}) fs::create_directories(dir);
  key = *GenerateReleaseKey();
}

void ReleaseFixture::PointAppAt(const std::string& serverBase) const {
  WriteFile(app + "Pirel.ini", "[Config]\nAutoSaveTime=0\n[Update]\nServer=" + serverBase +
                                   "\nPublicKey=" + Base64Encode(key.publicRaw) + "\n");
}

void ReleaseFixture::PublishVersion(const std::string& version) const {
  WriteFile(release + "Ver.txt", "[SoftAtt]\nVer=" + version + "\n");
}

void ReleaseFixture::PublishRelease(const std::map<std::string, std::string>& files, const std::string& deleteList,
                                    const std::string& updateList, const std::set<std::string>& programs,
                                    const std::string& version) const {
  for (const auto& [name, bytes] : files) {
    WriteFile(release + name, bytes);
    // The modes are set explicitly, 0755 for programs and 0644 for the rest, so the run bits the
    // signing records do not depend on the umask.
    fs::permissions(release + name, programs.count(name) ? fs::perms(0755) : fs::perms(0644));
  }
  PublishVersion(version);
  WriteFile(release + "Update.txt", "[Set]\nDeleteFileList=" + deleteList + "\nUpdateFileList=" + updateList + "\n");
  std::string error;
  // An ASSERT in a void function returns from this function only; the calling test goes on with
  // the failure recorded.
  ASSERT_TRUE(SignReleaseFolder(release, key.privatePem, error)) << error;
}

void ReleaseFixture::PublishSignedList(const std::string& list) const {
  WriteFile(release + "Update.txt", list);
  // Unlike PublishRelease, this writes no Ver.txt and computes no hashes: the signature covers
  // exactly the given text.
  WriteFile(release + "Update.txt.sig", *SignMessage(key.privatePem, list));
}

void ReleaseFixture::CopyListToApp() const { WriteFile(app + "Update.txt", ReadFile(release + "Update.txt")); }
