#include "orlix/core/base64.h"

#include <gtest/gtest.h>

namespace orlix::base64 {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, Rfc4648TestVectorsBothWays) {
  struct Case {
    const char* plain;
    const char* encoded;
  };
  const Case cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(encode(bytes_of(c.plain)), c.encoded);
    EXPECT_EQ(decode(c.encoded), bytes_of(c.plain));
  }
}

TEST(Base64, UsesTheStandardAlphabetForHighBits) {
  const std::vector<std::uint8_t> all_ones = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(encode(all_ones), "+/+/");
  EXPECT_EQ(decode("+/+/"), all_ones);

  std::vector<std::uint8_t> every_byte(256);
  for (int i = 0; i < 256; ++i) every_byte[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(decode(encode(every_byte)), every_byte);
}

TEST(Base64, StrictDecodeRefusesNonCanonicalText) {
  const char* refused[] = {
      "Zg",        // padding missing
      "Zg=",       // length not a multiple of four
      "Zm9vY",     // length not a multiple of four
      "Zh==",      // unused bits set in the last character
      "Zm9=",      // unused bits set before a single "="
      "Zg==Zg==",  // padding in the middle
      "Z===",      // three padding characters
      "====",      // padding only
      "Zm9v\n",    // white space
      "Zm 9",      // white space inside
      "Zm-_",      // URL-safe alphabet
      "Zm9v Zm9v", // separator between groups
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(decode(text), std::nullopt);
  }
}

}  // namespace
}  // namespace orlix::base64
