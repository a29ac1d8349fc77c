// Signing a release folder for the update server: the [Hash] section of its
// "Update.txt" is written for every file the list names, then "Update.txt.sig".
#pragma once

#include <string>

// folder holds "Update.txt" and the files of its UpdateFileList; privatePem is an
// Ed25519 private key (PKCS#8 PEM). False with error set when a named file is
// missing or unreadable, a name reaches outside the folder or cannot be a key of
// [Hash], or the key is not usable; the signature is then not written.
bool SignReleaseFolder(const std::string& folder, const std::string& privatePem, std::string& error);
