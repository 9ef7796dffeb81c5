/*
 * Checks that a root key rendered as a recovery code reads back to the same key, and that damaged
 * text is refused. Stored vectors fix the exact rendering, while generated keys cover only the
 * round trip. The remaining tests render one known key, edit the text and parse the result, which
 * separates the layout changes a reader must tolerate from those it must reject.
 */
#include "orlix/sync/recovery_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "crypto_test_support.h"

namespace orlix::sync {
namespace {

// The text must decode to at least RootKey::kSize bytes, because the fixed-size span takes the
// pointer without looking at the length of the vector.
RootKey root_key_of(const std::string& hex) {
  const auto bytes = testing::from_hex(hex);
  return RootKey(std::span<const std::uint8_t, RootKey::kSize>(bytes.data(), RootKey::kSize));
}

bool same_key(const RootKey& a, const RootKey& b) {
  return std::equal(a.bytes().begin(), a.bytes().end(), b.bytes().begin());
}

std::string without_hyphens(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
  return text;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

TEST(RecoveryCode, RendersStoredVectorsAndReadsThemBack) {
  for (const auto& vector : testing::vectors()["recoveryCodes"]) {
    SCOPED_TRACE(vector["code"].get<std::string>());
    const RootKey key = root_key_of(vector["rootKeyHex"]);
    const std::string code = key.recovery_code();
    EXPECT_EQ(code, vector["code"]);
    // 88 is 5 characters of "OXS1-", 72 hex digits and 11 hyphens between the digit groups.
    EXPECT_EQ(code.size(), 88U);  // bytes below 0x10 keep their leading zero
    auto parsed = RecoveryCode::parse(code);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(same_key(*parsed, key));
  }
}

TEST(RecoveryCode, GeneratedKeysRoundTrip) {
  const RootKey key = RootKey::generate();
  EXPECT_EQ(key.recovery_code(), key.recovery_code());
  auto parsed = RecoveryCode::parse(key.recovery_code());
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(same_key(*parsed, key));
}

TEST(RecoveryCode, ReadingForgivesCaseWhiteSpaceAndHyphens) {
  const RootKey key = root_key_of("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const std::string code = key.recovery_code();
  // Skips the five characters of "OXS1-", leaving the 72 bare digits that the variants below
  // regroup.
  const std::string digits = without_hyphens(code.substr(5));
  std::string in_fours = "OXS1-";
  // The condition leaves out the hyphen after the last group: with 72 digits the final pass has i
  // = 68, and 68 + 4 is not below 72.
  for (std::size_t i = 0; i < digits.size(); i += 4) {
    in_fours += digits.substr(i, 4) + (i + 4 < digits.size() ? "-" : "");
  }
  std::string doubled = code;
  // Starting at 5 leaves the hyphen of the prefix single. Each insertion turns one hyphen into a
  // pair at positions at and at + 1, so the search resumes at at + 2; resuming earlier would find
  // the same pair again and never end.
  for (std::size_t at = doubled.find('-', 5); at != std::string::npos; at = doubled.find('-', at + 2)) {
    doubled.insert(at, "-");
  }
  const std::string accepted[] = {
      lower(code),
      code + "\n",
      "   " + code,
      "oxs1-" + code.substr(5),
      "OXS1-" + digits,
      in_fours,
      doubled,
      "OXS1--" + digits + "-",
  };
  for (const std::string& text : accepted) {
    SCOPED_TRACE(text);
    auto parsed = RecoveryCode::parse(text);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(same_key(*parsed, key));
  }
}

TEST(RecoveryCode, EverythingElseIsAnInvalidKey) {
  const std::string code =
      root_key_of("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f").recovery_code();
  const std::string digits = without_hyphens(code.substr(5));
  std::string changed_digit = code;
  // Picks a digit that is sure to differ from the present one. The text stays well formed, so its
  // refusal depends on the code carrying more than the key: 72 digits are 36 bytes, four more than
  // the 32 of the key.
  changed_digit[6] = changed_digit[6] == '0' ? '1' : '0';
  std::string non_hex = code;
  non_hex[10] = 'G';
  struct Case {
    const char* name;
    std::string text;
  };
  // White space is tolerated around the code but not inside it. The digit counts lie on both sides
  // of 72, including the odd 71, which cannot form whole bytes.
  const Case cases[] = {
      {"inner_space", code.substr(0, 20) + " " + code.substr(20)},
      {"no_prefix", digits},
      {"prefix_without_hyphen", "OXS1" + digits},
      {"other_version", "OXS2-" + digits},
      {"70_digits", "OXS1-" + digits.substr(0, 70)},
      {"71_digits", "OXS1-" + digits.substr(0, 71)},
      {"74_digits", "OXS1-" + digits + "00"},
      {"non_hex_letter", non_hex},
      {"one_digit_changed", changed_digit},
      {"prefix_alone", "OXS1-"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = RecoveryCode::parse(c.text);
    // Stops the test here if the text was accepted, since there would be no error to read on the
    // next line.
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), SyncCryptoError::InvalidKey);
  }
}

}  // namespace
}  // namespace orlix::sync
