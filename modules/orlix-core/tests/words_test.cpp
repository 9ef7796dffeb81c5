/*
 * Pins down how text is cut into words, which code points count as letters or digits, and how
 * characters are counted. The first two run through tables of inputs and expected results, the
 * last through single calls. Invalid UTF-8 appears on both sides: a bad byte separates words when
 * splitting, yet adds one when counting.
 */
#include "orlix/core/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlix::text {
namespace {

// Copies each piece into a string of its own, so a result compares directly with the expected
// vector, order and count included.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> out;
  for (auto w : split_words(text)) out.emplace_back(w);
  return out;
}

TEST(SplitWords, SeparatesOnEverythingButLettersAndDigits) {
  struct Case {
    std::string_view input;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"!?-_'\"", {}},
      {"API plan budget", {"API", "plan", "budget"}},
      {"snake_case e-mail", {"snake", "case", "e", "mail"}},
      {"l'été dernier", {"l", "été", "dernier"}},
      {"Réunion,demain.", {"Réunion", "demain"}},
      {"2024 12345", {"2024", "12345"}},
      {"Straße Ωμέγα Привет", {"Straße", "Ωμέγα", "Привет"}},
      {"会议记录 ok", {"会议记录", "ok"}},
      {"٣٤ ½ Ⅻ", {"٣٤", "½", "Ⅻ"}},                   // Nd, No, Nl
      {"emoji😀between", {"emoji", "between"}},        // symbols separate
      {"a\u00A0b", {"a", "b"}},                        // no-break space
      {"ok\xFF\xFEyes", {"ok", "yes"}},                // invalid bytes separate
      {"cut\xC3", {"cut"}},                            // truncated sequence at the end
      {"over\xC0\xAFlong", {"over", "long"}},          // overlong '/'
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    EXPECT_EQ(words_of(c.input), c.words);
  }
}

// The last code point, U+10FFFF, is a legal value with no letter or digit property, so the upper
// end of the range must yield false.
TEST(IsAlphanumeric, CoversAsciiAndUnicodeProperties) {
  struct Case {
    char32_t c;
    bool alnum;
  };
  const Case cases[] = {
      {U'a', true},     {U'Z', true},      {U'7', true},      {U'_', false},    {U' ', false},
      {U'\u00E9', true},  // é
      {U'\u0301', false}, // combining acute accent: a mark, not Alphabetic
      {U'\u093F', true},  // Devanagari vowel sign I: Other_Alphabetic
      {U'\u00B2', true},  // superscript two: No
      {U'\u2167', true},  // Roman numeral eight: Nl
      {U'\u00D7', false}, // multiplication sign
      {U'\U0001F600', false},
      {U'\U00020000', true},  // CJK extension B
      {U'\U0010FFFF', false},
  };
  for (const auto& c : cases) {
    // Cast to a number so a failing case is identified by its code point value.
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(is_alphanumeric(c.c), c.alnum);
  }
}

// "été" is five bytes but three characters; "a\xFF" gives 2 because the invalid byte counts by
// itself.
TEST(CountCodePoints, CountsCharactersNotBytes) {
  EXPECT_EQ(count_code_points(""), 0u);
  EXPECT_EQ(count_code_points("été"), 3u);
  EXPECT_EQ(count_code_points("Réunion"), 7u);
  EXPECT_EQ(count_code_points("😀"), 1u);
  EXPECT_EQ(count_code_points("a\xFF"), 2u);
}

}  // namespace
}  // namespace orlix::text
