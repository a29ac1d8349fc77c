#include "preview/thumbnailcache.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QSaveFile>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The failures of this program's version, which another version may retry.
constexpr const char* kFailFolder = "fail/pellico-4.2";

struct SizeFolder {
  const char* name;
  int edge;
};
// From the smallest.
constexpr SizeFolder kSizeFolders[] = {{"large", 256}, {"x-large", 512}};

struct FileStamp {
  long long mtime = 0;  // whole seconds, as Thumb::MTime holds them
  long long size = 0;
};

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{static_cast<long long>(st.st_mtim.tv_sec), static_cast<long long>(st.st_size)};
}

// The path characters GLib leaves as they are in a file URI: the unreserved ones
// and the sub-delimiters but ';'. File managers name their thumbnails by GLib's URI,
// so the cache is only shared when the bytes agree.
bool KeptInUri(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~!$&'()*+,/:=@").find(static_cast<char>(c)) != std::string_view::npos;
}

// The folder and those of it below root, owner-only as the cache's folders must be.
bool MakePrivateFolders(const std::string& root, const std::string& folder) {
  std::filesystem::path path(root);
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  for (const std::filesystem::path& level : std::filesystem::path(folder)) {
    path /= level;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// The kept image when its keys say it is of the file as it is now.
QImage ReadIfCurrent(const std::string& thumbnail, const std::string& path) {
  const std::optional<FileStamp> stamp = StampOf(path);
  if (!stamp) return {};
  // Read whole: QImageReader::text() splits keys at their first colon, which
  // "Thumb::MTime" has, and a kept image is small anyway.
  QImage image(QString::fromStdString(thumbnail), "png");
  if (image.text("Thumb::MTime") != QString::number(stamp->mtime) ||
      image.text("Thumb::URI") != QString::fromStdString(ThumbnailCache::UriOf(path)))
    return {};
  return image;
}

// Writes the image with the file's keys, to a temporary file renamed into place.
bool WriteKept(const std::string& root, const std::string& folder, const std::string& target, const std::string& path,
               QImage image) {
  const std::optional<FileStamp> stamp = StampOf(path);
  if (!stamp || !MakePrivateFolders(root, folder)) return false;
  image.setText("Thumb::URI", QString::fromStdString(ThumbnailCache::UriOf(path)));
  image.setText("Thumb::MTime", QString::number(stamp->mtime));
  image.setText("Thumb::Size", QString::number(stamp->size));
  QSaveFile file(QString::fromStdString(target));
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (!image.save(&file, "png")) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace

ThumbnailCache::ThumbnailCache(std::string root) : root_(std::move(root)) {}

std::string ThumbnailCache::DefaultRoot() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && *cache) return std::string(cache) + "/thumbnails";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.cache/thumbnails";
}

std::string ThumbnailCache::UriOf(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char ch : std::filesystem::absolute(path).lexically_normal().string()) {
    const auto c = static_cast<unsigned char>(ch);
    if (KeptInUri(c)) {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::string ThumbnailCache::NameOf(const std::string& path) {
  const QByteArray uri = QByteArray::fromStdString(UriOf(path));
  return QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex().toStdString() + ".png";
}

std::string ThumbnailCache::PathOf(const std::string& folder, const std::string& path) const {
  return root_ + "/" + folder + "/" + NameOf(path);
}

QImage ThumbnailCache::Find(const std::string& path, int edge) const {
  // The smallest size of at least edge first, then the others from the largest down.
  std::vector<SizeFolder> order;
  for (const SizeFolder& folder : kSizeFolders)
    if (folder.edge >= edge) order.push_back(folder);
  for (auto it = std::rbegin(kSizeFolders); it != std::rend(kSizeFolders); ++it)
    if (it->edge < edge) order.push_back(*it);
  for (const SizeFolder& folder : order) {
    QImage image = ReadIfCurrent(PathOf(folder.name, path), path);
    if (!image.isNull()) return image;
  }
  return {};
}

bool ThumbnailCache::Store(const std::string& path, const QImage& image) const {
  if (image.isNull()) return false;
  for (const SizeFolder& folder : kSizeFolders) {
    const QImage fitted = image.width() > folder.edge || image.height() > folder.edge
                              ? image.scaled(folder.edge, folder.edge, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : image;
    if (!WriteKept(root_, folder.name, PathOf(folder.name, path), path, fitted)) return false;
  }
  return true;
}

bool ThumbnailCache::StoreFailure(const std::string& path) const {
  QImage mark(1, 1, QImage::Format_ARGB32);
  mark.fill(Qt::transparent);
  return WriteKept(root_, kFailFolder, PathOf(kFailFolder, path), path, mark);
}

bool ThumbnailCache::Failed(const std::string& path) const {
  return !ReadIfCurrent(PathOf(kFailFolder, path), path).isNull();
}
