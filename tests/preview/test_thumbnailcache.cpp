/*
 * Checks ThumbnailCache against the layout file managers share. Names come from an MD5 of the file
 * URI, pictures go into large and x-large folders, and PNG text keys record the file's URI,
 * modification time and size. Files and folders are owner-only, and failure notes go in a folder
 * of their own. Each fixture test gets a fresh TempDir holding a small document and a cache rooted
 * below it. ModeOf, MTimeOf and Kept read back what Store and StoreFailure wrote.
 */
#include "preview/thumbnailcache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "qtapp.h"
#include "testfiles.h"

namespace {

namespace fs = std::filesystem;

// The file's permission bits.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  // The mask drops the file-type bits, leaving only the permission bits for comparison.
  return st.st_mode & 0777;
}

long long MTimeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mtim.tv_sec;
}

// Moves the file's modification time on by a few seconds, as a save would.
void Touch(const std::string& path) { fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5)); }

// Reads the kept file as PNG, so its text keys can be read back with QImage::text.
QImage Kept(const std::string& path) { return QImage(QString::fromStdString(path), "png"); }

QImage Picture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  return image;
}

class ThumbnailCacheTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureQtApp(); }
  void SetUp() override { WriteFile(document_, "some document"); }

  TempDir temp_;
  // Members are initialised in declaration order, so temp_ exists before these paths use it, and
  // cache_ comes last, built from root_.
  std::string root_ = temp_.Path("cache/thumbnails");
  std::string document_ = temp_.Path("a document.pdf");
  ThumbnailCache cache_{root_};
};

TEST(ThumbnailCacheNames, UriAndNameAsFileManagersMakeThem) {
  struct Case {
    std::string path, uri, name;
  };
  // The names as `printf %s URI | md5sum` gives them.
  const Case cases[] = {
      {"/tmp/a b/文件.pdf", "file:///tmp/a%20b/%E6%96%87%E4%BB%B6.pdf", "1e67f10ba7d663da4ea5b5883e45e43f.png"},
      {"/home/u/report (1)+v2#;.pdf", "file:///home/u/report%20(1)+v2%23%3B.pdf",
       "68d336d3fe1af119dd37001223572bc8.png"},
  };
  // The names are the MD5 of the URI shown in lowercase hex with ".png" added, so the escaping of
  // the URI decides the name.
  for (const Case& c : cases) {
    EXPECT_EQ(ThumbnailCache::UriOf(c.path), c.uri);
    EXPECT_EQ(ThumbnailCache::NameOf(c.path), c.name);
  }
  // "." and ".." are resolved, and the escape sign is itself escaped: '%' becomes %25 and space
  // %20.
  EXPECT_EQ(ThumbnailCache::UriOf("/a/./b/../c 100%.txt"), "file:///a/c%20100%25.txt");
}

TEST(ThumbnailCacheNames, DefaultRootFollowsXdgCacheHome) {
  // Saves XDG_CACHE_HOME and restores it at the end, so later tests see the environment they
  // started with.
  const std::optional<std::string> saved =
      std::getenv("XDG_CACHE_HOME") ? std::optional<std::string>(std::getenv("XDG_CACHE_HOME")) : std::nullopt;
  setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
  EXPECT_EQ(ThumbnailCache::DefaultRoot(), "/somewhere/cache/thumbnails");
  unsetenv("XDG_CACHE_HOME");
  // Without XDG_CACHE_HOME the root falls back to .cache/thumbnails under HOME.
  EXPECT_EQ(ThumbnailCache::DefaultRoot(), std::string(std::getenv("HOME")) + "/.cache/thumbnails");
  if (saved) setenv("XDG_CACHE_HOME", saved->c_str(), 1);
}

TEST_F(ThumbnailCacheTest, StoreWritesBothSizesWithTheFilesKeysOwnerOnly) {
  // A 1000×500 picture is scaled to fit 256 and 512 edges, which gives 256×128 and 512×256.
  ASSERT_TRUE(cache_.Store(document_, Picture(1000, 500)));
  struct Case {
    const char* folder;
    QSize size;
  };
  for (const Case& c : {Case{"large", {256, 128}}, Case{"x-large", {512, 256}}}) {
    SCOPED_TRACE(c.folder);
    const std::string kept = cache_.PathOf(c.folder, document_);
    EXPECT_EQ(kept, root_ + "/" + c.folder + "/" + ThumbnailCache::NameOf(document_));
    const QImage image = Kept(kept);
    EXPECT_EQ(image.size(), c.size);
    EXPECT_EQ(image.text("Thumb::URI").toStdString(), ThumbnailCache::UriOf(document_));
    EXPECT_EQ(image.text("Thumb::MTime").toLongLong(), MTimeOf(document_));
    // 13 is the byte length of "some document", the content SetUp wrote.
    EXPECT_EQ(image.text("Thumb::Size").toLongLong(), 13);
    EXPECT_EQ(ModeOf(kept), 0600u);
    EXPECT_EQ(ModeOf(root_ + "/" + c.folder), 0700u);
    // Written to a temporary name and renamed: nothing else is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ + "/" + c.folder), fs::directory_iterator()), 1);
  }
  EXPECT_EQ(ModeOf(root_), 0700u);
}

TEST_F(ThumbnailCacheTest, SmallPicturesAreNotEnlarged) {
  ASSERT_TRUE(cache_.Store(document_, Picture(100, 40)));
  // Pictures smaller than both sizes are kept as they are in both folders.
  EXPECT_EQ(cache_.Find(document_, 512).size(), QSize(100, 40));
  EXPECT_EQ(Kept(cache_.PathOf("large", document_)).size(), QSize(100, 40));
}

TEST_F(ThumbnailCacheTest, FindTakesTheSmallestLargeEnoughElseTheLargest) {
  ASSERT_TRUE(cache_.Store(document_, Picture(1024, 1024)));
  struct Case {
    int edge, expected;
  };
  // Find takes the smallest kept size whose edge reaches the one asked for: 64 and 256 give 256,
  // while 257 and 512 give 512. Above every size (2000), it takes the largest.
  for (const Case& c : {Case{64, 256}, Case{256, 256}, Case{257, 512}, Case{512, 512}, Case{2000, 512}})
    EXPECT_EQ(cache_.Find(document_, c.edge).width(), c.expected) << c.edge;

  ASSERT_TRUE(fs::remove(cache_.PathOf("x-large", document_)));
  // With x-large gone, a request for 512 falls back to the largest that remains, 256.
  EXPECT_EQ(cache_.Find(document_, 512).width(), 256);
}

TEST_F(ThumbnailCacheTest, NothingKeptOrStaleIsNotFound) {
  EXPECT_TRUE(cache_.Find(document_, 256).isNull());
  ASSERT_TRUE(cache_.Store(document_, Picture(300, 300)));
  EXPECT_FALSE(cache_.Find(document_, 256).isNull());
  // The document is now newer than the kept modification time, so both sizes are stale.
  Touch(document_);
  EXPECT_TRUE(cache_.Find(document_, 256).isNull());
  EXPECT_TRUE(cache_.Find(document_, 512).isNull());
  // Stored again, it is current again.
  ASSERT_TRUE(cache_.Store(document_, Picture(300, 300)));
  EXPECT_FALSE(cache_.Find(document_, 256).isNull());
}

TEST_F(ThumbnailCacheTest, AThumbnailOfAnotherUriIsNotUsed) {
  const std::string other = temp_.Path("other.pdf");
  WriteFile(other, "other");
  ASSERT_TRUE(cache_.Store(other, Picture(300, 300)));
  // Copying the other file's thumbnail under this document's name and matching the modification
  // times leaves only the URI key different, so Find rejects it on the URI alone.
  fs::copy_file(cache_.PathOf("large", other), cache_.PathOf("large", document_));
  fs::last_write_time(document_, fs::last_write_time(other));
  EXPECT_TRUE(cache_.Find(document_, 256).isNull());
}

TEST_F(ThumbnailCacheTest, FailureHoldsUntilTheFileChanges) {
  EXPECT_FALSE(cache_.Failed(document_));
  ASSERT_TRUE(cache_.StoreFailure(document_));
  // Failure notes are kept under the fail folder in a subfolder of their own, named by the same
  // MD5 rule.
  const std::string note = cache_.PathOf("fail/pellico-4.2", document_);
  EXPECT_EQ(note, root_ + "/fail/pellico-4.2/" + ThumbnailCache::NameOf(document_));
  EXPECT_EQ(ModeOf(note), 0600u);
  EXPECT_EQ(Kept(note).text("Thumb::MTime").toLongLong(), MTimeOf(document_));
  EXPECT_TRUE(cache_.Failed(document_));
  // A failure is no preview.
  EXPECT_TRUE(cache_.Find(document_, 256).isNull());
  // A newer modification time than the note records makes the failure lapse.
  Touch(document_);
  EXPECT_FALSE(cache_.Failed(document_));
}

TEST_F(ThumbnailCacheTest, WhatCannotBeKeptIsRefused) {
  // Store refuses a file that does not exist, and a null picture.
  EXPECT_FALSE(cache_.Store(temp_.Path("missing.pdf"), Picture(10, 10)));
  EXPECT_FALSE(cache_.StoreFailure(temp_.Path("missing.pdf")));
  EXPECT_FALSE(cache_.Store(document_, QImage()));
  // The cache's folder is a file.
  WriteFile(temp_.Path("blocked"), "");
  // The root is a regular file, so no folders can be made below it; both stores fail and Find
  // finds nothing.
  const ThumbnailCache blocked(temp_.Path("blocked"));
  EXPECT_FALSE(blocked.Store(document_, Picture(10, 10)));
  EXPECT_FALSE(blocked.StoreFailure(document_));
  EXPECT_TRUE(blocked.Find(document_, 256).isNull());
}

}  // namespace
