// SHA-256 of bytes and of whole files, against the standard's known digests, and
// the form of a digest.
#include <gtest/gtest.h>

#include "platform/sha256.h"
#include "testfiles.h"

namespace {

TEST(Sha256, KnownTextsAndWholeFiles) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  TempDir dir;
  const std::string big(200000, 'x');  // longer than one read of the file
  WriteFile(dir.Path("big"), big);
  EXPECT_EQ(Sha256HexOfFile(dir.Path("big")), Sha256Hex(big));
  EXPECT_FALSE(Sha256HexOfFile(dir.Path("missing")));
}

TEST(Sha256, OnlyItsOwnFormIsAHash) {
  EXPECT_TRUE(IsSha256Hex(Sha256Hex("abc")));
  for (const std::string& text : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'),
                                  std::string(63, 'a') + "/", "../" + std::string(61, 'a'), std::string()})
    EXPECT_FALSE(IsSha256Hex(text)) << text;
}

}  // namespace
