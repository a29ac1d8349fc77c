// Previews kept in the freedesktop thumbnail cache, shared with file managers:
// $XDG_CACHE_HOME/thumbnails/large/ (256 pixels) and x-large/ (512), each a PNG
// named by the MD5 of the file's URI, carrying the keys Thumb::URI and Thumb::MTime
// (and Thumb::Size). A preview whose Thumb::MTime is not the file's modification time
// is stale and not used. A file no preview could be made of is noted under
// fail/pellico-4.2/ in the same way, so that it is not tried again until it changes.
// Files are written to a temporary name and renamed into place, owner-only, so a
// reader never sees half a file.
#pragma once

#include <QImage>
#include <string>

class ThumbnailCache {
 public:
  // root is the cache's folder, without its size folders.
  explicit ThumbnailCache(std::string root);
  // $XDG_CACHE_HOME/thumbnails, else ~/.cache/thumbnails.
  static std::string DefaultRoot();

  // "file:///…", the absolute path percent-encoded as GLib encodes it, so that the
  // names agree with those file managers give.
  static std::string UriOf(const std::string& path);
  // The MD5 of the URI in lower-case hex, and ".png".
  static std::string NameOf(const std::string& path);
  // Where the preview of that size folder ("large", "x-large", "fail/pellico-4.2")
  // of the file lies.
  std::string PathOf(const std::string& folder, const std::string& path) const;

  // The preview of the file as it is now, the smallest kept that has an edge of at
  // least edge pixels (else the largest); a null image when none is kept or it is stale.
  QImage Find(const std::string& path, int edge) const;
  // Keeps image (of any size) as the file's preview: scaled to fit 512 pixels into
  // x-large/ and to 256 into large/. False when it could not be written.
  bool Store(const std::string& path, const QImage& image) const;
  // Notes that no preview could be made of the file as it is now.
  bool StoreFailure(const std::string& path) const;
  // Whether a failure is noted for the file as it is now.
  bool Failed(const std::string& path) const;

 private:
  std::string root_;
};
