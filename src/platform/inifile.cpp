#include "platform/inifile.h"

// Narrow UTF-8 strings only: no wide-character converter is needed.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/fsops.h"
#include "platform/text.h"

namespace {

constexpr const char* kExactSuffix = ".exact";

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Whether SimpleIni gives the value back as it was written: it trims blanks and
// control characters at the ends and ends a value at a line break.
bool KeptPlain(const std::string& value) {
  if (!value.empty() && (value.front() == ' ' || value.back() == ' ')) return false;
  return std::none_of(value.begin(), value.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

// '%', blanks and control characters as %XX; nothing in it that SimpleIni changes.
std::string PercentEncoded(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '%' || c == ' ' || IsControl(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A '%' not followed by two hex digits stands for itself.
std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const int high = text[i] == '%' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
    if (low < 0) {
      out += text[i];
      continue;
    }
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace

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

void IniFile::SetText(const std::string& section, const std::string& key, const std::string& value) {
  const std::string exactKey = key + kExactSuffix;
  if (KeptPlain(value)) {
    SetString(section, key, value);
    impl_->ini.Delete(section.c_str(), exactKey.c_str());
    return;
  }
  std::string plain = value;
  for (char& c : plain)
    if (IsControl(static_cast<unsigned char>(c))) c = ' ';
  SetString(section, key, TrimBlanks(plain));
  SetString(section, exactKey, PercentEncoded(value));
}

std::string IniFile::GetText(const std::string& section, const std::string& key, const std::string& def) const {
  const std::string exactKey = key + kExactSuffix;
  if (HasKey(section, exactKey)) return PercentDecoded(GetString(section, exactKey, ""));
  return GetString(section, key, def);
}
