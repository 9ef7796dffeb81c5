/*
 * Checks the summary built from the transcript alone: a title from the first line, cut to 60
 * characters, and the first 500 characters as summary, with nothing else filled in.
 */
#include <gtest/gtest.h>

#include <string>

#include "orlix/ai/meeting_summary_fallback.h"

namespace orlix::ai {
namespace {

// Repeats whole units, so 61 times "€" is 61 characters but 183 bytes.
std::string repeated(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

TEST(MeetingSummaryFallback, TakesTheTitleFromTheFirstLine) {
  struct Case {
    const char* name;
    std::string transcript;
    std::string title;
  };
  // A carriage return is dropped only as part of a CRLF line end; alone at the end of the text it
  // stays in the title.
  const Case cases[] = {
      {"empty_transcript", "", "Meeting Recording"},
      {"empty_first_line", "\nAlice: hello", "Meeting Recording"},
      {"crlf_first_line", "Budget review\r\nAlice: hello", "Budget review"},
      {"carriage_return_without_line_break_stays", "Budget review\r", "Budget review\r"},
      {"single_line", "Budget review", "Budget review"},
      {"long_first_line_cut_to_60", std::string(200, 'x') + "\nrest", std::string(60, 'x')},
      {"60_multibyte_characters_kept_whole", repeated("\u00E9", 60) + "\nrest", repeated("\u00E9", 60)},
      {"61_multibyte_characters_cut_to_60", repeated("\u20AC", 61), repeated("\u20AC", 60)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(meeting_summary_fallback(c.transcript).title, c.title);
  }
}

TEST(MeetingSummaryFallback, SummarisesWithTheFirst500CharactersAndNothingElse) {
  const std::string transcript = "Line one\n" + repeated("\u00E9", 600);
  const MeetingSummaryResult r = meeting_summary_fallback(transcript);
  // "Line one" and its line break take 9 characters, which leaves 500 - 9 = 491 of the 600
  // accented ones.
  EXPECT_EQ(r.summary, "Line one\n" + repeated("\u00E9", 491));
  EXPECT_EQ(meeting_summary_fallback("").summary, "");
  EXPECT_EQ(r.sentiment, MeetingSentiment::Neutral);
  EXPECT_FALSE(r.date || r.duration_minutes || r.next_meeting);
  EXPECT_TRUE(r.participants.empty() && r.key_points.empty() && r.decisions.empty() && r.action_items.empty() &&
              r.topics.empty());
}

}  // namespace
}  // namespace orlix::ai
