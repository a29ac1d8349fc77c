#include "platform/inifile.h"

// Narrow UTF-8 strings only: no wide-character converter is needed.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/fsops.h"
#include "platform/text.h"

struct IniFile::Impl {
  // Case-insensitive sections and keys, UTF-8 data, single values, no multi-line.
  CSimpleIniA ini{true, false, false};
};

// Written back as key=value, the way the files were written by hand.
IniFile::IniFile() : impl_(std::make_unique<Impl>()) { impl_->ini.SetSpaces(false); }
IniFile::~IniFile() = default;

bool IniFile::Load(const std::string& path) {
  impl_->ini.Reset();
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  return LoadText(std::move(bytes));
}

bool IniFile::LoadText(std::string bytes) {
  impl_->ini.Reset();
  // Files written on older systems hold code page 936 text.
  if (!IsValidUtf8(bytes)) bytes = Cp936ToUtf8(bytes);
  return impl_->ini.LoadData(bytes) >= 0;
}

bool IniFile::Save(const std::string& path) const {
  std::string out;
  if (impl_->ini.Save(out) < 0) return false;
  return WriteFileAtomic(path, out, nullptr, kPrivateFileMode);
}

bool IniFile::HasKey(const std::string& section, const std::string& key) const {
  return impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr) != nullptr;
}

std::string IniFile::GetString(const std::string& section, const std::string& key, const std::string& def) const {
  const char* v = impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  return v ? std::string(v) : def;
}

long long IniFile::GetInt(const std::string& section, const std::string& key, long long def) const {
  const char* v = impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (!v) return def;
  std::string text = TrimBlanks(v);
  if (text.empty()) return def;
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0') return def;
  return n;  // strtoll saturates at LLONG_MIN/LLONG_MAX on overflow
}

void IniFile::SetString(const std::string& section, const std::string& key, const std::string& value) {
  impl_->ini.SetValue(section.c_str(), key.c_str(), value.c_str());
}

void IniFile::SetInt(const std::string& section, const std::string& key, long long value) {
  SetString(section, key, std::to_string(value));
}
