#include "orlix/core/white_space.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orlix::text {
namespace {

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string_view input, expect;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"\u00A0\u3000\u2003", ""},            // no-break, ideographic and em spaces
      {"  a b  ", "a b"},
      {"\u2028path/x.wav\u00A0", "path/x.wav"},
      {"\u200Bx", "\u200Bx"},                  // zero-width space is not White_Space
      {"x\xFF ", "x\xFF"},                     // an invalid byte is content
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    EXPECT_EQ(trim_white_space(c.input), c.expect);
  }
}

TEST(TrimmedNonEmpty, KeepsOnlyTextThatIsNotBlank) {
  struct Case {
    std::optional<std::string> input, expect;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {" \u00A0\t", std::nullopt},
      {"  Text Editor\n", "Text Editor"},
      {"org.example.App", "org.example.App"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.value_or("(none)"));
    EXPECT_EQ(trimmed_non_empty(c.input), c.expect);
  }
}

// The Unicode and the ASCII forms differ exactly on non-ASCII white space; invalid bytes are content in both.
TEST(Blank, UnicodeAndAsciiFormsCountDifferentBlanks) {
  struct Case {
    std::string_view input;
    bool blank, ascii_blank;
    std::string_view ascii_trimmed;
  };
  const Case cases[] = {
      {"", true, true, ""},
      {" \t\n\r\f\v", true, true, ""},
      {"\u00A0", true, false, "\u00A0"},
      {" \u3000 x \u2003", false, false, "\u3000 x \u2003"},
      {"\f a\tb \v", false, false, "a\tb"},
      {"\u200B", false, false, "\u200B"},
      {" \xC2 ", false, false, "\xC2"},  // a truncated sequence is not a no-break space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    EXPECT_EQ(is_blank(c.input), c.blank);
    EXPECT_EQ(is_ascii_blank(c.input), c.ascii_blank);
    EXPECT_EQ(trim_ascii_white_space(c.input), c.ascii_trimmed);
  }
}

}  // namespace
}  // namespace orlix::text
