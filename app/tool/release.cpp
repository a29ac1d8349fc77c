// keygen and sign-release: the release maker's key pair and the signing of a
// release folder for the update server.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "platform/fsops.h"
#include "update/releasekey.h"
#include "update/releasesign.h"

namespace {

// Creates path for its owner only and writes bytes; never replaces an existing file.
bool WritePrivateFile(const char* path, const std::string& bytes, std::string& error) {
  int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = errno == EEXIST ? "already exists; a key is never overwritten" : std::strerror(errno);
    return false;
  }
  bool ok = ::fchmod(fd, 0600) == 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  if (!ok) error = std::strerror(errno);
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = std::strerror(errno);
  }
  if (!ok) ::unlink(path);
  return ok;
}

}  // namespace

int RunKeygen(int argc, char** argv) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: varnel-tool keygen KEYFILE\n");
    return 1;
  }
  const std::optional<ReleaseKeyPair> key = GenerateReleaseKey();
  std::string error = "cannot make a key";
  if (!key || !WritePrivateFile(argv[0], key->privatePem, error)) {
    std::fprintf(stderr, "varnel-tool: %s: %s\n", argv[0], error.c_str());
    return 1;
  }
  // The public half, as the programs take it ([Update] PublicKey= in Pirel.ini).
  std::printf("%s\n", Base64Encode(key->publicRaw).c_str());
  return 0;
}

int RunSignRelease(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: varnel-tool sign-release FOLDER KEYFILE\n%s", kSignReleaseHelp);
    return 1;
  }
  std::string pem;
  if (!ReadWholeFile(argv[1], pem)) {
    std::fprintf(stderr, "varnel-tool: cannot read the key file %s\n", argv[1]);
    return 1;
  }
  std::string error;
  if (!SignReleaseFolder(argv[0], pem, error)) {
    std::fprintf(stderr, "varnel-tool: %s\n", error.c_str());
    return 1;
  }
  // The key the release now verifies with, to compare with the programs' own.
  std::printf("%s\n", Base64Encode(*PublicKeyOfPrivatePem(pem)).c_str());
  return 0;
}
