// Files and folders of the tests: a temporary folder below the system's temporary
// folder, files read and written whole, the compressed form of a store file, and a
// store file made unreadable on purpose.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class tvrlist;

// A fresh folder below std::filesystem::temp_directory_path(), removed with
// everything in it (read-only parts included) when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder with a trailing "/".
  std::string Root() const { return dir_.string() + "/"; }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  const std::filesystem::path& dir() const { return dir_; }
  std::vector<std::string> Entries() const;  // names of the folder's entries, sorted

 private:
  std::filesystem::path dir_;
};

// Writes the bytes, creating missing parent folders.
void WriteFile(const std::string& path, const std::string& bytes);
// The whole file, "" when it cannot be read.
std::string ReadFile(const std::string& path);

// The store-file form of a stream: 4-byte size prefix, zlib at the level the system
// writes (1) or another.
std::string Compress(const std::string& stream, int level = 1);
// The object stream inside a compressed store file, "" when it does not inflate.
std::string Inflate(const std::string& file);

// Writes the list (which has an attribute object) as a store file whose attribute
// object names a class the store does not know ("T..." becomes "Q..."), in the
// uncompressed form, which the store reads too: loading it raises an error.
void WriteWithUnknownClass(const std::string& path, tvrlist& list);
