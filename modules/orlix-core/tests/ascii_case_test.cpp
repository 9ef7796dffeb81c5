/*
 * Checks that lowering and case-blind comparison affect only the letters A to Z, leaving UTF-8
 * letters and punctuation exactly as they were.
 */
#include "orlix/core/ascii_case.h"

#include <gtest/gtest.h>

namespace orlix::text {
namespace {

TEST(AsciiCase, OnlyCapitalAsciiLettersFold) {
  EXPECT_EQ(to_ascii_lowercase("HTTPS://Example.COM/Été"), "https://example.com/Été");
  EXPECT_EQ(to_ascii_lowercase("@[`{"), "@[`{");  // the neighbours of A-Z and a-z stay
  EXPECT_EQ(to_ascii_lowercase("\xC3\x89"), "\xC3\x89");
  EXPECT_EQ(ascii_lower('Z'), 'z');
  EXPECT_EQ(ascii_lower('\xC9'), '\xC9');

  EXPECT_TRUE(equals_ignoring_ascii_case("Default", "dEFAULT"));
  EXPECT_TRUE(equals_ignoring_ascii_case("", ""));
  EXPECT_FALSE(equals_ignoring_ascii_case("ÉTÉ", "été"));  // non-ASCII letters compare exactly
  EXPECT_FALSE(equals_ignoring_ascii_case("on", "on "));
  // 0x40 and 0x60 differ only in bit 0x20, just as A and a do, so ignoring that bit everywhere
  // would wrongly match them.
  EXPECT_FALSE(equals_ignoring_ascii_case("@", "`"));
}

}  // namespace
}  // namespace orlix::text
