// Where the releases come from and who signs them: the update server's base address
// and the release public key, both built in and both replaceable in "Pirel.ini"
// ([Update] Server= and PublicKey=, the key as base64 of its 32 raw bytes). The
// version installed, built in and recorded there by each complete update
// ([Update] Installed=).
#pragma once

#include <optional>
#include <string>

// The running program's version; the server's "Ver.txt" names the newest one.
inline const char* const kRunningVersion = "V4.2";
// The settings file of the application folder.
inline const char* const kSettingsFile = "Pirel.ini";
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

// The newer of the running version and the one recorded in appDir's settings: a
// release that left the updater itself as it was still counts.
std::string InstalledVersion(const std::string& appDir);
// Writes appDir's settings, with version recorded as installed, to path: a copy for
// the installer to move into place with the release's files.
bool WriteSettingsWithInstalledVersion(const std::string& appDir, const std::string& version, const std::string& path);
