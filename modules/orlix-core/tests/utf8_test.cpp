#include "orlix/core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace orlix::text::utf8 {
namespace {

// Every validator the tree had agreed on this table; is_valid and next must keep agreeing with it.
TEST(Utf8, ValidatesAndDecodesAlike) {
  struct Case {
    std::string_view input;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"\xC3\xA9t\xC3\xA9", true},                  // été
      {"\xE2\x98\x83", true},                       // U+2603
      {"\xF0\x9F\x98\x80", true},                   // U+1F600
      {"\xF4\x8F\xBF\xBF", true},                   // U+10FFFF
      {"\xED\x9F\xBF", true},                       // U+D7FF, just below the surrogates
      {"\xEE\x80\x80", true},                       // U+E000, just above them
      {"\x80", false},                              // stray continuation byte
      {"\xC3", false},                              // truncated
      {"\xE2\x98", false},                          // truncated
      {"\xC0\xAF", false},                          // overlong '/'
      {"\xC1\xBF", false},                          // overlong
      {"\xE0\x9F\xBF", false},                      // overlong U+07FF
      {"\xF0\x8F\xBF\xBF", false},                  // overlong U+FFFF
      {"\xED\xA0\x80", false},                      // U+D800, a surrogate
      {"\xED\xBF\xBF", false},                      // U+DFFF
      {"\xF4\x90\x80\x80", false},                  // U+110000
      {"\xF5\x80\x80\x80", false},
      {"\xF8\x88\x80\x80\x80", false},              // five-byte form
      {"\xFF\xFE", false},
      {"a\xC3(b", false},                           // lead byte followed by ASCII
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(is_valid(c.input), c.valid);
    bool decodes = true;
    for (std::size_t pos = 0; pos < c.input.size();) {
      if (next(c.input, pos) == kInvalid) decodes = false;
    }
    EXPECT_EQ(decodes, c.valid);
  }
}

TEST(Utf8, AppendWritesWhatNextReads) {
  for (const char32_t cp : {U'\0', U'A', U'\u00E9', U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
    std::string text;
    append(text, cp);
    std::size_t pos = 0;
    EXPECT_EQ(next(text, pos), cp);
    EXPECT_EQ(pos, text.size());
    EXPECT_TRUE(is_valid(text));
  }
}

TEST(Utf8, ReplaceInvalidPutsOneReplacementPerBadByte) {
  struct Case {
    std::string_view input, expect;
  };
  const Case cases[] = {
      {"", ""},
      {"/home/ada/été.wav", "/home/ada/été.wav"},
      {"a\xFFz", "a\uFFFDz"},
      {"\xE2\x98(", "\uFFFD\uFFFD("},            // a truncated sequence: each of its bytes
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},    // a surrogate
      {"\xC0\xAF\xF0\x9F\x98\x80", "\uFFFD\uFFFD\U0001F600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    const std::string repaired = replace_invalid(c.input);
    EXPECT_EQ(repaired, c.expect);
    EXPECT_TRUE(is_valid(repaired));
  }
}

TEST(Utf8, FirstCharsNeverCutsACharacter) {
  EXPECT_EQ(first_chars("été", 2), "ét");
  EXPECT_EQ(first_chars("été", 9), "été");
  EXPECT_EQ(first_chars("\U0001F600a", 1), "\U0001F600");
  EXPECT_EQ(first_chars("a\xFF\xFF" "b", 2), "a\xFF");  // an invalid byte counts as one character
  EXPECT_EQ(first_chars("abc", 0), "");
}

}  // namespace
}  // namespace orlix::text::utf8
