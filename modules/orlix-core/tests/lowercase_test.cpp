#include "orlix/core/lowercase.h"

#include <gtest/gtest.h>

#include "orlix/core/white_space.h"

namespace orlix::text {
namespace {

TEST(Lowercase, MapsEveryScriptAndKeepsTheRest) {
  struct Case {
    std::string_view input;
    std::string_view expect;
  };
  const Case kCases[] = {
      {"", ""},
      {"Project ALPHA 42!", "project alpha 42!"},
      {"ÉTÉ À Ça ŒUVRE", "été à ça œuvre"},
      {"ÀÉÎÕÜ ÝŸ", "àéîõü ýÿ"},
      {"ДОБРЫЙ ДЕНЬ", "добрый день"},
      {"ԱՐԵՎ", "արեվ"},
      {"ＡＢＣ", "ａｂｃ"},  // fullwidth letters
      {"𐐀𐐁", "𐐨𐐩"},  // Deseret, outside the basic plane
      {"Ⅻ ⓐⒶ", "ⅻ ⓐⓐ"},  // letter-like numbers and symbols that have case
      {"ǅ ǈ", "ǆ ǉ"},  // title-case digraphs
      {"İstanbul", "i\u0307stanbul"},  // the one mapping to two code points
      {"ß ẞ", "ß ß"},
      {"\xff" "A\xc3", "\xff" "a\xc3"},  // invalid bytes are copied
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(to_lowercase(c.input), c.expect);
  }
}

TEST(Lowercase, CapitalSigmaIsFinalOnlyAtTheEndOfAWord) {
  struct Case {
    std::string_view input;
    std::string_view expect;
  };
  const Case kCases[] = {
      {"ΟΔΟΣ", "οδος"},
      {"ΟΔΟΣ ΣΟΦΙΑ", "οδος σοφια"},
      {"ΟΔΟΣ.", "οδος."},
      {"ΟΔΟΣ'Α", "οδοσ'α"},  // an apostrophe is skipped: a letter still follows
      {"Σ", "σ"},  // nothing cased before it
      {" Σ ", " σ "},
      {"ΑΣ'", "ας'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(to_lowercase(c.input), c.expect);
  }
}

TEST(WhiteSpace, SplitsAndCollapsesEveryKindOfSpace) {
  struct Case {
    std::string_view input;
    std::string_view collapsed;
    std::size_t pieces;
  };
  const Case kCases[] = {
      {"", "", 0},
      {" \t\n ", "", 0},
      {"Ada", "Ada", 1},
      {"  Ada \t Lovelace\n", "Ada Lovelace", 2},
      {"a\u00a0b\u3000c\u2028d", "a b c d", 4},
      {"x-y_z", "x-y_z", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(collapse_white_space(c.input), c.collapsed);
    EXPECT_EQ(split_white_space(c.input).size(), c.pieces);
  }
}

}  // namespace
}  // namespace orlix::text
