// The login password as the catalogue stores it. A stored text is either empty (no
// login), a verifier, or, in catalogues written by older versions, the password itself.
//
// A verifier is PBKDF2-HMAC-SHA256 over a fresh random salt, written in the layout
// passlib uses, so other tools can check it:
//   $pbkdf2-sha256$ROUNDS$SALT$HASH
// with SALT and HASH in passlib's adapted base64 (standard alphabet with "." for "+",
// no padding). Any stored text that begins with the marker is read as a verifier; one
// that cannot be parsed never matches anything.
#pragma once

#include <optional>
#include <string>

inline constexpr int kPasswordRounds = 600000;
// Verifiers asking for more work than this would freeze the login: they are refused.
inline constexpr long kMaxPasswordRounds = 10000000;
inline constexpr int kPasswordSaltBytes = 16;

// True when the stored text is in verifier form (begins with the marker), well formed or not.
bool IsPasswordVerifier(const std::string& stored);

// A verifier of the password with a fresh salt; none only when the system's random
// source or the hash fails.
std::optional<std::string> MakePasswordVerifier(const std::string& password, int rounds = kPasswordRounds);

// Checks a typed text, used exactly as typed, against a non-empty stored text: a
// verifier is recomputed and compared in constant time; any other text is compared
// byte for byte. An empty stored text matches nothing here.
bool CheckPassword(const std::string& typed, const std::string& stored);

// Passlib's adapted base64 (exposed for the tests of the layout).
std::string AdaptedBase64Encode(const std::string& bytes);
std::optional<std::string> AdaptedBase64Decode(const std::string& text);
