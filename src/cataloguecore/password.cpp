/*
 * Stores and checks login passwords as PBKDF2-HMAC-SHA256 verifiers: the marker, the round count,
 * the salt and the hash, joined by '$', with salt and hash in the adapted base64 coded here.
 * MakePasswordVerifier draws a random salt, derives 32 bytes through Derive and encodes both.
 * CheckPassword does one of two things: it parses a verifier with ParseVerifier, which rejects bad
 * rounds, sizes or characters, and recomputes the hash; or it compares a plain stored text byte
 * for byte. Derived keys sit in SecretBytes so they are wiped on every return path, and both
 * comparisons go through CRYPTO_memcmp.
 */
#include "cataloguecore/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <vector>

namespace {

const std::string kMarker = "$pbkdf2-sha256$";
constexpr size_t kHashBytes = 32;       // SHA-256 output, the only length passlib writes
constexpr size_t kMaxSaltBytes = 1024;  // passlib's own limit

// A character's position in this table is its 6-bit value, and AlphabetIndex gives that position
// back.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789./";

// Maps 'A'→0, 'a'→26, '0'→52, '.'→62 and '/'→63; any other character, such as '+' or '=', gives
// -1, so decoding rejects it.
int AlphabetIndex(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '.') return 62;
  if (c == '/') return 63;
  return -1;
}

// Wipes key material when it goes out of scope.
struct SecretBytes {
  explicit SecretBytes(size_t n) : bytes(n) {}
  ~SecretBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
  std::vector<unsigned char> bytes;
};

// PKCS5_PBKDF2_HMAC returns 1 on success, and the size of out fixes how many bytes are derived.
// Callers keep rounds at or below kMaxPasswordRounds, so the cast to int keeps the value.
bool Derive(const std::string& password, const std::string& salt, long rounds, SecretBytes& out) {
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                           static_cast<int>(rounds), EVP_sha256(), static_cast<int>(out.bytes.size()),
                           out.bytes.data()) == 1;
}

// Decimal digits without a leading zero, 1 to kMaxPasswordRounds.
std::optional<long> ParseRounds(const std::string& text) {
  // With nine digits at most, n stays below 10^9, so the loop cannot overflow before the limit
  // check. Refusing a leading zero also rejects "0" and forms such as "0600000", so each count has
  // one spelling.
  if (text.empty() || text.size() > 9 || text[0] == '0') return std::nullopt;
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  // For example, "600000" passes and "10000001" is refused.
  if (n > kMaxPasswordRounds) return std::nullopt;
  return n;
}

struct Verifier {
  long rounds = 0;
  std::string salt;
  std::string hash;
};

std::optional<Verifier> ParseVerifier(const std::string& stored) {
  if (!IsPasswordVerifier(stored)) return std::nullopt;
  // After the marker: ROUNDS$SALT$HASH, exactly three fields.
  const std::string rest = stored.substr(kMarker.size());
  const size_t a = rest.find('$');
  if (a == std::string::npos) return std::nullopt;
  const size_t b = rest.find('$', a + 1);
  // Exactly two '$' must follow the marker: "600000$abc$def$x" has a third one and fails.
  if (b == std::string::npos || rest.find('$', b + 1) != std::string::npos) return std::nullopt;
  std::optional<long> rounds = ParseRounds(rest.substr(0, a));
  std::optional<std::string> salt = AdaptedBase64Decode(rest.substr(a + 1, b - a - 1));
  std::optional<std::string> hash = AdaptedBase64Decode(rest.substr(b + 1));
  if (!rounds || !salt || !hash) return std::nullopt;
  // The hash must be exactly kHashBytes long because CheckPassword compares that many bytes of it.
  if (salt->empty() || salt->size() > kMaxSaltBytes || hash->size() != kHashBytes) return std::nullopt;
  return Verifier{*rounds, std::move(*salt), std::move(*hash)};
}

}  // namespace

// Every 3 bytes become 4 characters. One trailing byte becomes 2 characters and two trailing bytes
// become 3, with no padding. A 16-byte salt gives 20+2=22 characters, and a 32-byte hash gives
// 40+3=43.
std::string AdaptedBase64Encode(const std::string& bytes) {
  std::string out;
  // This reserves ceil(4n/3) characters, e.g. n=16 gives (64+2)/3=22.
  out.reserve((bytes.size() * 4 + 2) / 3);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t left = bytes.size() - i;
  if (left == 1) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
  } else if (left == 2) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

// Each character adds 6 bits, and a byte is emitted whenever 8 bits are waiting; fewer than 8 bits
// left at the end are dropped. For example, 22 characters make 132 bits, which give 16 bytes and
// drop 4 bits.
std::optional<std::string> AdaptedBase64Decode(const std::string& text) {
  // Without padding a length of 4k+1 cannot come from any byte string.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  unsigned acc = 0;
  int bits = 0;
  for (char c : text) {
    const int v = AlphabetIndex(c);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // Only the bits just below bits+8 are read, so older bits shifted off the top of the
      // unsigned acc do no harm.
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

// If stored is shorter than the marker, including empty, the whole of it is compared with the
// marker and the result is false.
bool IsPasswordVerifier(const std::string& stored) { return stored.compare(0, kMarker.size(), kMarker) == 0; }

std::optional<std::string> MakePasswordVerifier(const std::string& password, int rounds) {
  // This is the same range ParseRounds accepts, so every verifier made here parses back.
  if (rounds < 1 || rounds > kMaxPasswordRounds) return std::nullopt;
  std::array<unsigned char, kPasswordSaltBytes> salt{};
  // If the random source fails, the function returns none rather than a verifier built on an
  // unfilled salt.
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return std::nullopt;
  const std::string saltText(reinterpret_cast<const char*>(salt.data()), salt.size());
  SecretBytes hash(kHashBytes);
  if (!Derive(password, saltText, rounds, hash)) return std::nullopt;
  return kMarker + std::to_string(rounds) + "$" + AdaptedBase64Encode(saltText) + "$" +
         AdaptedBase64Encode(std::string(reinterpret_cast<const char*>(hash.bytes.data()), hash.bytes.size()));
}

bool CheckPassword(const std::string& typed, const std::string& stored) {
  // An empty stored text never matches, not even an empty typed text.
  if (stored.empty()) return false;
  if (!IsPasswordVerifier(stored)) {
    return typed.size() == stored.size() && CRYPTO_memcmp(typed.data(), stored.data(), typed.size()) == 0;
  }
  std::optional<Verifier> v = ParseVerifier(stored);
  if (!v) return false;
  SecretBytes hash(kHashBytes);
  if (!Derive(typed, v->salt, v->rounds, hash)) return false;
  // ParseVerifier has already ensured that v->hash holds exactly kHashBytes.
  return CRYPTO_memcmp(hash.bytes.data(), v->hash.data(), kHashBytes) == 0;
}
