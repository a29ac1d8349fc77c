// Release keys and checks: Ed25519 signatures over the update list, through
// OpenSSL (the release files' SHA-256 digests are platform/sha256.h). Public keys
// travel as the 32 raw bytes (base64 in settings); private keys as PEM (PKCS#8), as
// openssl writes them.
#pragma once

#include <optional>
#include <string>

constexpr size_t kEd25519PublicKeyBytes = 32;
constexpr size_t kEd25519SignatureBytes = 64;

struct ReleaseKeyPair {
  std::string privatePem;  // "-----BEGIN PRIVATE KEY-----" ...
  std::string publicRaw;   // 32 bytes
};

// A new random key pair.
std::optional<ReleaseKeyPair> GenerateReleaseKey();
// The raw public key of a PEM private key; nothing when the PEM is not an Ed25519 key.
std::optional<std::string> PublicKeyOfPrivatePem(const std::string& privatePem);
// The 64-byte signature of message; nothing when the PEM is not an Ed25519 key.
std::optional<std::string> SignMessage(const std::string& privatePem, const std::string& message);
// True only for a valid signature of exactly these bytes by this raw public key.
bool VerifySignature(const std::string& publicRaw, const std::string& message, const std::string& signature);

std::string Base64Encode(const std::string& bytes);
// Nothing unless the text is padded base64 (blanks around it allowed).
std::optional<std::string> Base64Decode(const std::string& text);
