/*
 * Checks that compose_preview joins committed and partial text into one preview of at most 4000
 * characters, first through a table of cases, then with two-byte characters. When the pair is too
 * long, the committed text loses its front, so the newest words stay.
 */
#include "live_transcript/compose_preview.h"

#include <gtest/gtest.h>

#include <string>

namespace orlix::live_transcript {
namespace {

std::size_t chars(const std::string& s) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts code
  // points: é is C3 A9 and adds one.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(ComposePreview, JoinsCommittedAndPartialText) {
  // A ten-character partial and the joining space leave 4000 - 10 - 1 = 3989 for this text, so its
  // first 1011 characters go. The run of b shows that the tail survives.
  const std::string long_committed = std::string(4990, 'a') + std::string(10, 'b');
  const std::string accented(5000, 'x');
  struct Case {
    const char* name;
    std::string committed, partial, expected;
  } const cases[] = {
      {"partial_repeats_committed", "hello", "hello world", "hello world"},
      {"partial_follows_committed", "hello", "world", "hello world"},
      {"blank_committed_gives_partial", "  \n", "x", "x"},
      {"texts_are_trimmed", " hello ", "\tworld\u00A0", "hello world"},
      {"empty_partial_gives_committed", "hello", "  ", "hello"},
      {"both_empty", "", "", ""},
      {"equal_texts", "same", "same", "same"},
      {"partial_shorter_prefix_is_appended", "hello world", "hello", "hello world hello"},
      {"committed_cut_to_fit_partial", long_committed, "0123456789",
       long_committed.substr(5000 - 3989) + " 0123456789"},
      {"long_partial_alone", "abc", std::string(4500, 'p'), std::string(4000, 'p')},
      {"partial_of_3999_leaves_no_room", "abc", std::string(3999, 'p'), std::string(3999, 'p')},
      {"long_committed_alone", accented, "", std::string(4000, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compose_preview(c.committed, c.partial), c.expected);
  }
}

TEST(ComposePreview, CountsCharactersNotBytes) {
  std::string committed;
  for (int i = 0; i < 5000; ++i) committed += "\u00E9";  // two bytes each
  // Here 3997 accented characters, the space and "ok" make 4000 characters in 7997 bytes.
  const std::string preview = compose_preview(committed, "ok");
  EXPECT_EQ(chars(preview), 4000u);
  EXPECT_TRUE(preview.ends_with(" ok"));
  EXPECT_TRUE(preview.starts_with("\u00E9"));  // not cut inside a character
  EXPECT_EQ(chars(compose_preview("", committed)), 4000u);
}

}  // namespace
}  // namespace orlix::live_transcript
