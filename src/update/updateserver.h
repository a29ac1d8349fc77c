// Where the releases come from and who signs them: the update server's base address
// and the release public key, both built in and both replaceable in "Pirel.ini"
// ([Update] Server= and PublicKey=, the key as base64 of its 32 raw bytes).
#pragma once

#include <optional>
#include <string>

// The running program's version; the server's "Ver.txt" names the newest one.
inline const char* const kRunningVersion = "V4.2";
// The release folder below the server's base address.
inline const char* const kServerFolder = "/DeRari/Varnel/";

// The base address for the application folder appDir, without a trailing "/".
std::string UpdateServerBase(const std::string& appDir);
// Base address + "/DeRari/Varnel/" + name, with each part of name percent-encoded
// ("/" and "\" separate the parts).
std::string ServerFileAddress(const std::string& appDir, const std::string& name);
// The raw release public key for appDir; nothing when "Pirel.ini" holds a PublicKey
// that is not base64 of 32 bytes.
std::optional<std::string> ReleasePublicKey(const std::string& appDir);
