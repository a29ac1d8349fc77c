// SHA-256 digests through OpenSSL, written as 64 lower-case hex digits: the hashes
// of release files and of the version store's objects.
#pragma once

#include <optional>
#include <string>
#include <string_view>

std::string Sha256Hex(std::string_view bytes);
// Whether the text has the form Sha256Hex gives: a name read from a file is looked
// at with it before it goes into a path.
bool IsSha256Hex(std::string_view text);
// The digest of a whole file; nothing when it cannot be read.
std::optional<std::string> Sha256HexOfFile(const std::string& path);
