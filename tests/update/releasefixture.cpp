#include "releasefixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "update/releasesign.h"

namespace fs = std::filesystem;

ReleaseFixture::ReleaseFixture() {
  std::string pattern = (fs::temp_directory_path() / "pellico-update-XXXXXX").string();
  root = std::string(mkdtemp(pattern.data())) + "/";
  app = root + "app/";
  serverRoot = root + "server/";
  release = serverRoot + "DeRari/Varnel/";
  outside = root + "outside/";
  for (const std::string& dir : {app, release, outside}) fs::create_directories(dir);
  key = *GenerateReleaseKey();
}

ReleaseFixture::~ReleaseFixture() {
  std::error_code ec;
  fs::remove_all(root, ec);
}

void ReleaseFixture::PointAppAt(const std::string& serverBase) const {
  WriteFile(app + "Pirel.ini", "[Config]\nAutoSaveTime=0\n[Update]\nServer=" + serverBase +
                                   "\nPublicKey=" + Base64Encode(key.publicRaw) + "\n");
}

void ReleaseFixture::PublishVersion(const std::string& version) const {
  WriteFile(release + "Ver.txt", "[SoftAtt]\nVer=" + version + "\n");
}

void ReleaseFixture::PublishRelease(const std::map<std::string, std::string>& files, const std::string& deleteList,
                                    const std::string& updateList) const {
  for (const auto& [name, bytes] : files) WriteFile(release + name, bytes);
  WriteFile(release + "Update.txt", "[Set]\nDeleteFileList=" + deleteList + "\nUpdateFileList=" + updateList + "\n");
  std::string error;
  ASSERT_TRUE(SignReleaseFolder(release, key.privatePem, error)) << error;
}

void ReleaseFixture::PublishSignedList(const std::string& list) const {
  WriteFile(release + "Update.txt", list);
  WriteFile(release + "Update.txt.sig", *SignMessage(key.privatePem, list));
}

void ReleaseFixture::CopyListToApp() const { WriteFile(app + "Update.txt", ReadFile(release + "Update.txt")); }

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
