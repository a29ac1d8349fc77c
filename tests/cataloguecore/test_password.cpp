/*
 * Tests the password module: CheckPassword against stored verifiers of the form
 * "$pbkdf2-sha256$<rounds>$<salt>$<hash>" and against passwords stored as plain text,
 * MakePasswordVerifier, IsPasswordVerifier, and the adapted base64 that encodes salt and hash.
 * Known verifiers pin the hash computation, and new verifiers are taken apart to check their
 * layout and salt. A table of broken verifiers shows that a string carrying the marker is treated
 * as a verifier, so a malformed one matches no typed text instead of falling back to plain
 * comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cataloguecore/password.h"

namespace {

// PBKDF2-HMAC-SHA256 vectors of RFC 7914 ("password", "salt"), written as verifiers,
// and one made independently with a 16-byte salt and a non-ASCII password.
struct KnownVerifier {
  const char* password;
  const char* verifier;
};
const KnownVerifier kKnown[] = {
    {"password", "$pbkdf2-sha256$1$c2FsdA$Eg.2z/z4syxD5yJSVsT4N6hlSMkszDVICAWYfLcL4Xs"},
    {"password", "$pbkdf2-sha256$4096$c2FsdA$xeR41ZKIyEGqUw22hFxMjZYok6ABzk4RpJY4c6qYE0o"},
    {"密码 x", "$pbkdf2-sha256$1000$AAECAwQFBgcICQoLDA0ODw$LCaTT38PtPfrm1yAzt4S3e/zcYkapcvKskrNsMJ5SQo"},
};

// Near misses test that every byte counts: for "password" the wrong inputs are "password ", "
// password", "passwor", "PASSWORD" and the empty string.
TEST(PasswordVerifier, KnownVerifiersMatchOnlyTheirPassword) {
  for (const KnownVerifier& k : kKnown) {
    SCOPED_TRACE(k.verifier);
    EXPECT_TRUE(IsPasswordVerifier(k.verifier));
    EXPECT_TRUE(CheckPassword(k.password, k.verifier));
    const std::string p = k.password;
    // substr(0, size - 1) drops the last byte; both passwords end in an ASCII letter, so no
    // multi-byte character is split.
    for (const std::string& wrong :
         {p + " ", " " + p, p.substr(0, p.size() - 1), std::string("PASSWORD"), std::string()}) {
      EXPECT_FALSE(CheckPassword(wrong, k.verifier)) << "typed \"" << wrong << "\"";
    }
  }
}

TEST(PasswordVerifier, NewVerifierHasTheStoredLayoutAndAFreshSalt) {
  const std::optional<std::string> a = MakePasswordVerifier("秘密 Pass");
  const std::optional<std::string> b = MakePasswordVerifier("秘密 Pass");
  ASSERT_TRUE(a && b);
  const std::string prefix = "$pbkdf2-sha256$600000$";
  ASSERT_EQ(a->compare(0, prefix.size(), prefix), 0) << *a;
  const std::string rest = a->substr(prefix.size());
  // Salt and hash are split at one '$'; decoding each half checks its alphabet and its length at
  // once.
  const size_t sep = rest.find('$');
  ASSERT_NE(sep, std::string::npos);
  const std::optional<std::string> salt = AdaptedBase64Decode(rest.substr(0, sep));
  const std::optional<std::string> hash = AdaptedBase64Decode(rest.substr(sep + 1));
  ASSERT_TRUE(salt && hash);
  // Without padding, 16 bytes take 22 characters (five groups of three give 20, plus 2 for the
  // last byte) and 32 bytes take 43 (ten groups give 40, plus 3 for the last two bytes).
  EXPECT_EQ(salt->size(), 16u);
  EXPECT_EQ(hash->size(), 32u);
  EXPECT_EQ(a->find_first_of("+="), std::string::npos) << "adapted base64 has no '+' and no padding";
  // Same password, same rounds: only the salt can make the two differ.
  EXPECT_NE(*a, *b) << "each verifier gets its own salt";
  EXPECT_TRUE(CheckPassword("秘密 Pass", *a));
  EXPECT_TRUE(CheckPassword("秘密 Pass", *b));
  EXPECT_FALSE(CheckPassword("秘密 pass", *a));
  EXPECT_EQ(a->find("秘密"), std::string::npos) << "the password itself never appears in the verifier";
}

// An explicit round count appears verbatim between '$' signs, and any count from 1 up round-trips.
TEST(PasswordVerifier, VerifierRoundTripsAtAnyAllowedRoundCount) {
  for (int rounds : {1, 2, 1000}) {
    const std::optional<std::string> v = MakePasswordVerifier("x", rounds);
    ASSERT_TRUE(v);
    EXPECT_NE(v->find("$" + std::to_string(rounds) + "$"), std::string::npos) << *v;
    EXPECT_TRUE(CheckPassword("x", *v));
    EXPECT_FALSE(CheckPassword("y", *v));
  }
  // An empty optional marks a refused round count: zero and negative counts produce no verifier.
  EXPECT_FALSE(MakePasswordVerifier("x", 0));
  EXPECT_FALSE(MakePasswordVerifier("x", -1));
}

// Without the marker the stored text is a plain password: it matches only the identical bytes, and
// an empty stored password matches nothing, not even an empty typed one.
TEST(PasswordVerifier, PlainStoredPasswordIsComparedByteForByte) {
  struct Case {
    const char* typed;
    const char* stored;
    bool match;
  };
  const Case cases[] = {
      {"abc", "abc", true}, {"ABC", "abc", false},  {" abc", "abc", false}, {"abc ", "abc", false},
      {"ab", "abc", false}, {"abcd", "abc", false}, {"", "abc", false},     {"甲乙", "甲乙", true},
      {" ", " ", true},     {"", "", false},        {"abc", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckPassword(c.typed, c.stored), c.match) << "typed \"" << c.typed << "\" stored \"" << c.stored << "\"";
    EXPECT_FALSE(IsPasswordVerifier(c.stored));
  }
}

// Each entry carries the marker, so IsPasswordVerifier accepts it, yet CheckPassword must refuse
// both the true password and the entry itself typed verbatim, which a plain comparison would
// accept.
TEST(PasswordVerifier, MalformedVerifiersNeverMatch) {
  // Pieces of the first RFC vector; each case breaks one thing.
  const std::string salt = "c2FsdA";
  const std::string hash = "Eg.2z/z4syxD5yJSVsT4N6hlSMkszDVICAWYfLcL4Xs";
  const std::string m = "$pbkdf2-sha256$";
  const std::vector<std::string> broken = {
      m,                                                                      // marker alone
      m + "$" + salt + "$" + hash,                                            // no rounds
      m + "0$" + salt + "$" + hash,                                           // rounds 0
      m + "01$" + salt + "$" + hash,                                          // zero-padded rounds
      m + "-1$" + salt + "$" + hash,                                          // negative rounds
      m + "1x$" + salt + "$" + hash,                                          // not a number
      m + "10000001$" + salt + "$" + hash,                                    // beyond the allowed work
      m + "99999999999999999999$" + salt + "$" + hash,                        // absurd, would overflow
      m + "4294967297$" + salt + "$" + hash,                                  // wraps to 1 in 32 bits
      m + "1$" + salt,                                                        // no hash field
      m + "1$" + salt + "$",                                                  // empty hash
      m + "1$$" + hash,                                                       // empty salt
      m + "1$" + salt + "$" + hash + "$",                                     // extra field
      m + "1$" + salt + "$" + hash + "A",                                     // hash one character too long (4k+1)
      m + "1$" + salt + "$" + hash.substr(0, 40),                             // hash too short
      m + "1$" + salt + "$" + hash + "AAAA",                                  // hash three bytes too long
      m + "1$c2Fsd*$" + hash,                                                 // bad character in salt
      m + "1$" + salt + "$" + "Eg+2z/z4syxD5yJSVsT4N6hlSMkszDVICAWYfLcL4Xs",  // '+' is not in the alphabet
      m + "1$" + salt + "$" + hash.substr(0, 42) + "=",                       // padding
      m + "1$c2FsdA=$" + hash,                                                // padded salt
      m + "1$" + salt + "$" + hash + "\n",                                    // trailing line break
  };
  for (const std::string& v : broken) {
    EXPECT_TRUE(IsPasswordVerifier(v)) << v;
    EXPECT_FALSE(CheckPassword("password", v)) << v;
    EXPECT_FALSE(CheckPassword(v, v)) << "a malformed verifier is not a plain password either: " << v;
  }
  // The same pieces well assembled do match: the cases above fail for their one fault.
  EXPECT_TRUE(CheckPassword("password", m + "1$" + salt + "$" + hash));
}

// Three bytes become four characters and padding is dropped, so 1 byte gives 2 characters, 2 give
// 3 and 3 give 4; '.' stands where standard base64 has '+'.
TEST(PasswordVerifier, AdaptedBase64) {
  struct Case {
    std::string bytes;
    const char* text;
  };
  const Case cases[] = {
      {"", ""},
      {"s", "cw"},
      {"sa", "c2E"},
      {"salt", "c2FsdA"},
      {std::string("\xfb\xff", 2), "./8"},  // standard base64 "+/8="
      {std::string("\0\0\0", 3), "AAAA"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AdaptedBase64Encode(c.bytes), c.text);
    EXPECT_EQ(AdaptedBase64Decode(c.text), c.bytes);
  }
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // n runs 0, 7, 14, ..., 252, so the lengths take every remainder modulo 3 and every size of
  // final group is round-tripped.
  for (size_t n = 0; n <= all.size(); n += 7) {
    EXPECT_EQ(AdaptedBase64Decode(AdaptedBase64Encode(all.substr(0, n))), all.substr(0, n)) << n;
  }
  // "A" and "AAAAA" leave one character in the last group, too few for a whole byte; the others
  // hold '=', '-', a space or '+'.
  for (const char* bad : {"A", "AAAAA", "AA=A", "A-AA", "A AA", "AA+A"}) EXPECT_FALSE(AdaptedBase64Decode(bad)) << bad;
}

}  // namespace
