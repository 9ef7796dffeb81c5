// The matching form and the character cut, on the texts Ask questions actually contain.
#include "ask/match_text.h"

#include <gtest/gtest.h>

namespace orlix::ask {
namespace {

TEST(MatchTextTest, NormalizesToPlainLowerCaseWords) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Qu\u2019est-ce que j'ai fait AUJOURD'HUI ?", "qu est ce que j ai fait aujourd hui"},
      {"  Décisions   prises\t\n", "decisions prises"},
      {"ÇA VA à l'ÉTÉ", "ca va a l ete"},
      {"mañana straße á", "mañana straße á"},           // only the French letters fold
      {"snake_case e-mail 3×4", "snake case e mail 3 4"},  // "×" is a symbol
      {"1er ² ª", "1er ² ª"},                              // letters and digits above U+00A9 stay
      {"© ¬ «x»", "x"},
      {"", ""},
      {"?!", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ask::normalize_match_text(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(ask::padded_match_text("Et hier ?"), " et hier ");
  EXPECT_EQ(ask::padded_match_text(""), "  ");
}

TEST(MatchTextTest, InvalidBytesBreakWords) {
  EXPECT_EQ(ask::normalize_match_text("ab\xFF" "cd"), "ab cd");
}

TEST(MatchTextTest, TruncateCountsCodePointsAndEndsInEllipsis) {
  const struct {
    const char* text;
    std::size_t max;
    const char* expected;
  } cases[] = {
      {"abcdef", 6, "abcdef"}, {"abcdef", 4, "abc\u2026"}, {"été été", 3, "ét\u2026"},
      {"abc", 1, "\u2026"},    {"abc", 0, "\u2026"},       {"", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ask::truncate_chars(c.text, c.max), c.expected) << c.text << " " << c.max;
  }
}

}  // namespace
}  // namespace orlix::ask
