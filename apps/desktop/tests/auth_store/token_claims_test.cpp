/*
 * Runs the token helpers on hand-made tokens: the clean-up of a bearer value, the reading of
 * string claims, the split into segments and the rule for a backend-compatible token. jwt()
 * encodes whatever text it is given, so a test can feed malformed JSON shapes as easily as good
 * ones. Lifetimes are measured on a manual clock that stands at kNow, which makes a ttl of 5 or 6
 * seconds exact.
 */
#include "auth_store/token_claims.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "auth_store/test_jwt.h"

namespace orlix::auth {
namespace {

using testing::jwt;
using testing::kNow;
using testing::kRs256Header;

// Blanks at both ends go first, U+00A0 and U+3000 included. A value with nothing left gives
// nullopt rather than an empty string, so callers have one "no token" case.
TEST(NormalizeBearerToken, DropsOnlyTheTwoSpellingsOfThePrefix) {
  const struct {
    const char* input;
    std::optional<std::string> expected;
  } cases[] = {
      {"abc", "abc"},
      {"  Bearer abc \n", "abc"},
      {"bearer abc", "abc"},
      {"Bearer    abc  ", "abc"},
      {"\u00a0Bearer abc\u3000", "abc"},
      {"BEARER abc", "BEARER abc"},  // kept whole: only "Bearer " and "bearer " are prefixes
      {"Bearer ", std::nullopt},
      {" bearer\t", std::nullopt},  // the prefix with nothing after it
      {"Bearerabc", "Bearerabc"},    // no blank after the word: a token, not a prefix
      {"   \t ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(normalize_bearer_token(c.input), c.expected);
  }
}

TEST(TokenClaims, ReadsStringClaimsTrimmedAndRefusesOtherShapes) {
  // An exp of 5 lies decades before kNow: reading a claim takes no clock and does not care that
  // the token has expired.
  const auto token = jwt(kRs256Header, R"({"iss":" https://clerk.example ","sub":"user_1","sid":"  ","exp":5})");
  EXPECT_EQ(token_issuer(token), "https://clerk.example");
  EXPECT_EQ(token_subject(token), "user_1");
  EXPECT_EQ(token_session_id(token), std::nullopt);  // blank
  EXPECT_EQ(token_subject(jwt(kRs256Header, R"({"sub":42})")), std::nullopt);
  // Valid JSON, but "sub" is an element of an array here, not a key.
  EXPECT_EQ(token_subject(jwt(kRs256Header, R"(["sub"])")), std::nullopt);
}

TEST(TokenClaims, PayloadNeedsExactlyThreeSegments) {
  const auto three = jwt(kRs256Header, R"({"sub":"u"})");
  EXPECT_TRUE(decode_token_payload(three));
  // The text between the first and the last dot: for "h.p.s" the dots are at 1 and 3, so one
  // character from index 2, "p".
  const auto payload = three.substr(three.find('.') + 1, three.rfind('.') - three.find('.') - 1);
  EXPECT_FALSE(decode_token_payload(three.substr(0, three.rfind('.'))));  // two segments
  EXPECT_FALSE(decode_token_payload(three + ".extra"));                   // four segments
  EXPECT_FALSE(decode_token_payload(payload));                            // no "." at all
  // Without a ".", the whole text is the header candidate.
  EXPECT_TRUE(decode_token_header(testing::base64url(kRs256Header)));
  // {"a":1} needs two padding characters: canonical padding is accepted as the second reading, one is not.
  EXPECT_TRUE(decode_token_payload("h.eyJhIjoxfQ.s"));
  // Seven bytes encode to ten characters, two past a multiple of four; with a single "=" the text
  // is neither unpadded nor canonical.
  EXPECT_TRUE(decode_token_payload("h.eyJhIjoxfQ==.s"));
  EXPECT_FALSE(decode_token_payload("h.eyJhIjoxfQ=.s"));
}

// The refused rows each spoil one condition of the first row. The lifetime must exceed five
// seconds: 5 is refused, 6 passes. exp must be a JSON integer that fits a signed 64-bit value.
TEST(TokenClaims, BackendCompatibilityTable) {
  auto clock = testing::clock_at_now();
  auto exp = [](std::int64_t ttl) { return std::to_string(kNow + ttl); };
  const struct {
    const char* name;
    std::string header;
    std::string payload;
    bool compatible;
  } cases[] = {
      {"rs256 with kid, 1 h left", std::string(kRs256Header), "{\"exp\":" + exp(3600) + "}", true},
      {"lower-case rs256", R"({"alg":"rs256","kid":"k"})", "{\"exp\":" + exp(3600) + "}", false},
      {"no kid", R"({"alg":"RS256"})", "{\"exp\":" + exp(3600) + "}", false},
      {"blank kid", R"({"alg":"RS256","kid":" "})", "{\"exp\":" + exp(3600) + "}", false},
      {"kid not a string", R"({"alg":"RS256","kid":1})", "{\"exp\":" + exp(3600) + "}", false},
      {"ttl 5", std::string(kRs256Header), "{\"exp\":" + exp(5) + "}", false},
      {"ttl 6", std::string(kRs256Header), "{\"exp\":" + exp(6) + "}", true},
      {"exp a fraction", std::string(kRs256Header), "{\"exp\":" + exp(3600) + ".5}", false},
      {"exp a string", std::string(kRs256Header), "{\"exp\":\"" + exp(3600) + "\"}", false},
      {"exp beyond i64", std::string(kRs256Header), R"({"exp":9223372036854775808})", false},
      {"no exp", std::string(kRs256Header), R"({"sub":"u"})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_backend_compatible_token(jwt(c.header, c.payload), clock), c.compatible);
  }
  EXPECT_EQ(token_expiry(jwt(kRs256Header, R"({"exp":9223372036854775807})")), INT64_MAX);
  // Subtracting kNow from the smallest value would overflow; the result stays at the lower limit
  // instead of wrapping to a huge lifetime.
  EXPECT_EQ(token_ttl_seconds(jwt(kRs256Header, R"({"exp":-9223372036854775808})"), clock), INT64_MIN);
}

}  // namespace
}  // namespace orlix::auth
