// Initialisation files (settings, version file, update list) through SimpleIni:
// sections and keys ignore letter case. Files are UTF-8; a file that is not valid
// UTF-8 is read as code page 936. Saving keeps every other line of the file.
#pragma once

#include <memory>
#include <string>

class IniFile {
 public:
  IniFile();
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // False when the file does not exist or cannot be read (the object is then empty).
  bool Load(const std::string& path);
  // The same from bytes already read: what was checked is what is parsed.
  bool LoadText(std::string bytes);
  bool Save(const std::string& path) const;  // atomic

  bool HasKey(const std::string& section, const std::string& key) const;
  std::string GetString(const std::string& section, const std::string& key, const std::string& def) const;
  // A value that is not a whole number reads as def; values beyond 64 bits saturate.
  long long GetInt(const std::string& section, const std::string& key, long long def) const;
  void SetString(const std::string& section, const std::string& key, const std::string& value);
  void SetInt(const std::string& section, const std::string& key, long long value);
  // Any text exactly, such as a name: SimpleIni trims a value's blanks and ends it at a
  // line break, so such a value is kept percent-encoded under "KEY.exact" beside a
  // plain form under KEY (control characters as blanks) for readers that know only KEY.
  // GetText reads KEY.exact when it is there, else KEY as GetString does.
  void SetText(const std::string& section, const std::string& key, const std::string& value);
  std::string GetText(const std::string& section, const std::string& key, const std::string& def) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
