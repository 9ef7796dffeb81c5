#include "orlix/core/quoted.h"

#include <gtest/gtest.h>

namespace orlix::text {
namespace {

TEST(Quoted, EscapesQuotesBackslashesAndControlCharacters) {
  struct Case {
    std::string_view input, expect;
  };
  const Case cases[] = {
      {"/a/b c.wav", R"("/a/b c.wav")"},
      {"/a/\"q\"\\", R"("/a/\"q\"\\")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string_view("a\0b", 3), R"("a\0b")"},
      {"\x01\x1F\x7F", R"("\u{1}\u{1f}\u{7f}")"},
      {"\xc2\x9b" "31m", R"("\u{9b}31m")"},  // a C1 control starts a terminal control sequence
      {"été ☃ \xc2\xa0", "\"été ☃ \xc2\xa0\""},  // other UTF-8 is shown as it is
      {"", R"("")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expect);
    EXPECT_EQ(quoted(c.input), c.expect);
  }
  EXPECT_EQ(quoted(std::filesystem::path("/tmp/x \"y\".wav")), R"("/tmp/x \"y\".wav")");
  // Without quotes around it, a quote needs no escape and NUL is a control like the others.
  EXPECT_EQ(escape_controls(std::string_view("\"a\0\"\n", 5), QuoteEscapes::Bare), R"("a\u{0}"\n)");
}

}  // namespace
}  // namespace orlix::text
