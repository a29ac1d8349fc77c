// Signing a release folder for the update server: the release's version from its
// "Ver.txt" ([SoftAtt] Ver=), and the [Hash] and [Run] sections for every file the
// list names, are written into its "Update.txt", then "Update.txt.sig".
#pragma once

#include <string>

// folder holds "Ver.txt", "Update.txt" and the files of its UpdateFileList; a file
// its owner may run is marked as a program. privatePem is an Ed25519 private key
// (PKCS#8 PEM). False with error set when "Ver.txt" names no version, a named file is
// missing or unreadable, a name reaches outside the folder or cannot be a key of
// [Hash], or the key is not usable; the signature is then not written.
bool SignReleaseFolder(const std::string& folder, const std::string& privatePem, std::string& error);
