// Transcript segments: the stored form, the shift along a longer time line, the alias readers, the readers of
// stored and provider-shaped JSON, and the plain-text fallback.
#include "capture/transcript_segments.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "capture/segment_fields.h"
#include "capture/segment_readers.h"
#include "orlix/json/convert.h"

namespace orlix::capture {
namespace {

using stt::TranscriptionSegment;
using notes::types::SegmentResponse;

// Ceiling for saturating times: the shift, field and reader cases expect sums or conversions that
// don't fit in 64 bits to stop here instead of wrapping to a small time.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// The expected strings fix key order, spacing and the treatment of absent values byte for byte, so
// any change to the stored form shows up here. An empty list yields no value at all, not "[]".
TEST(StoredSegments, AreWrittenInTheFixedCompactForm) {
  EXPECT_EQ(capture::serialize_segments_for_storage({}), std::nullopt);
  // The three segments differ in what they leave out. A missing speaker is still written as null,
  // while a missing sentiment drops its key. A NaN confidence becomes null because JSON has no
  // NaN, and 0.9f must appear as 0.9, not as the longer digits of the float widened to double.
  const std::vector<TranscriptionSegment> segments = {
      {.start_ms = 0, .end_ms = 1200, .text = "Hello \"there\"", .speaker = "A", .confidence = 0.9f,
       .sentiment = "positive"},
      {.start_ms = 1200, .end_ms = 2500, .text = "bye", .confidence = std::nanf("")},
      {.start_ms = 2500, .end_ms = 2600, .text = "x", .confidence = 0.25f}};
  EXPECT_EQ(capture::serialize_segments_for_storage(segments),
            R"([{"start_ms":0,"end_ms":1200,"text":"Hello \"there\"","speaker":"A","confidence":0.9,"sentiment":"positive"},)"
            R"({"start_ms":1200,"end_ms":2500,"text":"bye","speaker":null,"confidence":null},)"
            R"({"start_ms":2500,"end_ms":2600,"text":"x","speaker":null,"confidence":0.25}])");
  EXPECT_EQ(capture::serialize_segments_for_storage({segments[2]}),
            R"([{"start_ms":2500,"end_ms":2600,"text":"x","speaker":null,"confidence":0.25}])");
}

// Start and end are clamped separately, so one can hit the ceiling while the other still moves by
// the full offset. Speaker, sentiment and confidence must pass through unchanged.
TEST(StoredSegments, ShiftSaturatesEachTimeOnItsOwn) {
  const std::vector<TranscriptionSegment> segments = {
      {.start_ms = 0, .end_ms = 1200, .text = "a", .speaker = "S", .confidence = 0.5f, .sentiment = "calm"},
      {.start_ms = 10, .end_ms = kMax - 10, .text = "b"}};
  const auto shifted = capture::shift_segments(segments, 5000);
  ASSERT_EQ(shifted.size(), 2u);
  EXPECT_EQ(shifted[0].start_ms, 5000u);
  EXPECT_EQ(shifted[0].end_ms, 6200u);
  EXPECT_EQ(shifted[0].speaker, "S");
  EXPECT_EQ(shifted[0].sentiment, "calm");
  EXPECT_EQ(shifted[0].confidence, 0.5f);
  // kMax - 10 plus 100 would wrap round to 89, placing the end before the start; the clamp holds
  // it at kMax while the start still moves from 10 to 110.
  EXPECT_EQ(capture::shift_segments({segments[1]}, 100)[0].end_ms, kMax);
  EXPECT_EQ(capture::shift_segments({segments[1]}, 100)[0].start_ms, 110u);
  EXPECT_TRUE(capture::shift_segments({}, 100).empty());
}

// What is written is what is read back: early segments keep their milliseconds (a stored 800 is not 800 s).
TEST(StoredSegments, RoundTripKeepsTimesAndOrder) {
  // Both starts lie below 1000, the range in which the general number rule would read seconds. The
  // list is already in start order, so the reader's sort leaves it alone, and 0.5 and 0.75 are
  // exact in binary, which lets the check below use plain equality.
  const std::vector<TranscriptionSegment> segments = {
      {.start_ms = 0, .end_ms = 800, .text = "first", .confidence = 0.5f},
      {.start_ms = 800, .end_ms = 1500, .text = "second", .speaker = "B", .confidence = 0.75f}};
  const auto read = capture::types::parse_word_timestamp_segments(*capture::serialize_segments_for_storage(segments));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (std::vector<SegmentResponse>{{0, 800, "first", std::nullopt, 0.5f}, {800, 1500, "second", "B", 0.75f}}));
}

// One JSON value and the time expected from each alias list; nullopt means that no alias in the
// list gave a number.
struct FieldCase {
  const char* name;
  const char* item;
  std::optional<std::uint64_t> start4;  // first_number_field over the 4 segment-start aliases
  std::optional<std::uint64_t> start3;  // ... over the 3 word-start aliases
};

// Aliases are tried in list order, and the first one holding a JSON number decides. A value below
// 1000 counts as seconds and is multiplied by 1000, while a whole 1000 or more is already
// milliseconds. So 999.9996 becomes 999999.6 and rounds to 1000000, yet 1000 stays 1000. Negative
// numbers give 0.
TEST(SegmentFields, NumbersFollowTheSecondsRule) {
  constexpr std::array<std::string_view, 4> kStart4 = {"start_ms", "startMs", "start_time_ms", "start"};
  constexpr std::array<std::string_view, 3> kStart3 = {"start_ms", "startMs", "start"};
  const FieldCase cases[] = {
      {"fraction_is_seconds", R"({"startMs":1.5})", 1500, 1500},
      {"thousands_are_milliseconds", R"({"start_ms":1500})", 1500, 1500},
      {"rounds_half_away", R"({"start":999.9996})", 1000000, 1000000},
      {"one_thousand_is_milliseconds", R"({"start":1000})", 1000, 1000},
      {"numeric_text_passed_over", R"({"start_ms":"12","start":3})", 3000, 3000},
      {"negative_is_zero", R"({"start_ms":-4})", 0, 0},
      {"zero_is_zero", R"({"start":0})", 0, 0},
      {"stored_small_value_is_seconds_here", R"({"start_ms":800})", 800000, 800000},
      {"beyond_range_saturates", R"({"start":1e30})", kMax, kMax},
      {"time_ms_only_with_four", R"({"start_time_ms":2000})", 2000, std::nullopt},
      {"first_alias_wins", R"({"start_ms":2000,"start":3000})", 2000, 2000},
      {"no_alias", R"({"begin":5})", std::nullopt, std::nullopt},
      {"array_value", R"([1,2])", std::nullopt, std::nullopt},
      {"string_value", R"("start")", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The parse result is dereferenced unchecked, so each item in the table has to be valid JSON,
    // even those that are not objects.
    const auto item = *json::parse_value(c.item);
    EXPECT_EQ(capture::types::first_number_field(item, kStart4), c.start4);
    EXPECT_EQ(capture::types::first_number_field(item, kStart3), c.start3);
  }
}

// A value of another type, null included, is skipped and the next alias tried, but an empty string
// counts as found and ends the search. A top-level array or string has no fields, so it gives
// nullopt even when its content equals an alias.
TEST(SegmentFields, StringsPassOverOtherTypes) {
  constexpr std::array<std::string_view, 3> kText = {"text", "word", "content"};
  EXPECT_EQ(capture::types::first_string_field(*json::parse_value(R"({"text":5,"word":"hi"})"), kText), "hi");
  EXPECT_EQ(capture::types::first_string_field(*json::parse_value(R"({"text":"","word":"hi"})"), kText), "");
  EXPECT_EQ(capture::types::first_string_field(*json::parse_value(R"({"text":null,"content":"c"})"), kText), "c");
  EXPECT_EQ(capture::types::first_string_field(*json::parse_value(R"({"text":["a"]})"), kText), std::nullopt);
  EXPECT_EQ(capture::types::first_string_field(*json::parse_value(R"(["text"])"), kText), std::nullopt);
  EXPECT_EQ(capture::types::first_string_field(*json::parse_value(R"("text")"), kText), std::nullopt);
}

// An expected nullopt means the reader reports no segments at all, which is also its answer for an
// empty array.
struct ReaderCase {
  const char* name;
  const char* json;
  std::optional<std::vector<SegmentResponse>> expected;
};

// Builds the groups expected from thirty_words() for the given group sizes. Each group runs from
// its first word's start to its last word's end: sizes 14, 14, 2 give 0-1350, 1400-2750 and
// 2800-2950. Sizes must be at least 1, since a leading 0 would make first + size - 1 wrap.
std::vector<SegmentResponse> words_of(std::initializer_list<std::size_t> sizes) {
  std::vector<SegmentResponse> groups;
  std::uint64_t first = 0;
  for (auto size : sizes) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += (i ? " w" : "w") + std::to_string(first + i);
    groups.push_back({first * 100, (first + size - 1) * 100 + 50, text, std::nullopt, 1.0f});
    first += size;
  }
  return groups;
}

// Word i starts at i * 100 and ends 50 ms later, matching the arithmetic in words_of(). No word
// ends in sentence punctuation, so only the limit of 14 words can split the list.
std::string thirty_words() {
  std::string out = R"({"words":[)";
  for (int i = 0; i < 30; ++i) {
    if (i) out += ',';
    out += R"({"word":"w)" + std::to_string(i) + R"(","start_ms":)" + std::to_string(i * 100) + R"(,"end_ms":)" +
           std::to_string(i * 100 + 50) + R"(,"confidence":1})";
  }
  return out + "]}";
}

TEST(SegmentReaders, ReadStoredAndProviderShapes) {
  // Kept in a named variable because the table stores only its c_str() pointer, which must stay
  // valid until the loop has finished.
  const std::string many_words = thirty_words();
  const ReaderCase cases[] = {
      {"not_json", "not json", std::nullopt},
      {"json_null", "null", std::nullopt},
      {"json_string", R"("text")", std::nullopt},
      {"empty_array", "[]", std::nullopt},
      {"stored_form", R"([{"start_ms":1200,"end_ms":2000,"text":"b","speaker":null,"confidence":0.5,"sentiment":"x"},)"
                      R"({"start_ms":0,"end_ms":800,"text":"a","speaker":"S","confidence":null}])",
       std::vector<SegmentResponse>{{0, 800, "a", "S", 0}, {1200, 2000, "b", std::nullopt, 0.5f}}},
      {"fractions_are_seconds", R"([{"start":1.5,"end":2.25,"text":"x"}])",
       std::vector<SegmentResponse>{{1500, 2250, "x", std::nullopt, 0}}},
      {"missing_end_adds_400", R"([{"startMs":2000,"text":"x"}])",
       std::vector<SegmentResponse>{{2000, 2400, "x", std::nullopt, 0}}},
      {"end_not_after_start_adds_400", R"([{"start_ms":5000,"end_ms":5000,"text":"x"}])",
       std::vector<SegmentResponse>{{5000, 5400, "x", std::nullopt, 0}}},
      {"stored_start_keeps_milliseconds", R"([{"start_ms":800,"end_ms":900,"text":"x"}])",
       std::vector<SegmentResponse>{{800, 900, "x", std::nullopt, 0}}},
      {"other_alias_small_is_seconds", R"([{"startMs":800,"text":"x"}])",
       std::vector<SegmentResponse>{{800000, 800400, "x", std::nullopt, 0}}},
      {"stored_fraction_is_seconds", R"([{"start_ms":0.5,"end_ms":2000,"text":"x"}])",
       std::vector<SegmentResponse>{{500, 2000, "x", std::nullopt, 0}}},
      {"end_saturates", R"([{"start_ms":18446744073709551615,"text":"x"}])",
       std::vector<SegmentResponse>{{kMax, kMax, "x", std::nullopt, 0}}},
      {"text_alias_order", R"([{"text":5,"word":"w","content":"c"}])",
       std::vector<SegmentResponse>{{0, 400, "w", std::nullopt, 0}}},
      {"blank_text_dropped_untrimmed_kept", R"([{"text":"   "},{"text":" kept ","speaker_label":"L"},7])",
       std::vector<SegmentResponse>{{0, 400, " kept ", "L", 0}}},
      {"stable_sort", R"([{"start_ms":3000,"text":"c"},{"start_ms":1000,"text":"a"},{"start_ms":1000,"text":"b"}])",
       std::vector<SegmentResponse>{{1000, 1400, "a", std::nullopt, 0}, {1000, 1400, "b", std::nullopt, 0},
                                    {3000, 3400, "c", std::nullopt, 0}}},
      {"utterances_first", R"({"utterances":[{"text":"u"}],"segments":[{"text":"s"}]})",
       std::vector<SegmentResponse>{{0, 400, "u", std::nullopt, 0}}},
      {"empty_utterances_fall_to_segments", R"({"utterances":[],"segments":[{"text":"s","confidence":0.5}]})",
       std::vector<SegmentResponse>{{0, 400, "s", std::nullopt, 0.5f}}},
      {"words_as_string", R"({"words":"hello"})", std::nullopt},
      {"object_without_keys", R"({"text":"hello"})", std::nullopt},
      {"words_fourteen_per_group", many_words.c_str(), words_of({14, 14, 2})},
      {"words_sentence_end",
       R"({"words":[{"word":"Done.","start_ms":1000,"end_ms":1200,"confidence":0.5},{"word":"Next","start_ms":1300,"confidence":1,"speaker":"B"}]})",
       std::vector<SegmentResponse>{{1000, 1200, "Done.", std::nullopt, 0.5f}, {1300, 1420, "Next", "B", 1.0f}}},
      {"words_group_speaker_and_mean",
       R"({"words":[{"word":"a","start_ms":1000,"end_ms":1100,"confidence":0.2},{"word":"b","speaker":"","confidence":0.4},{"word":"c?","speaker":"Z","start_ms":500,"end_ms":400,"confidence":0.6}]})",
       std::vector<SegmentResponse>{{1000, 1300, "a b c?", "", (0.2f + 0.4f + 0.6f) / 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = capture::types::parse_word_timestamp_segments(c.json);
    // Presence and then size are asserted before anything is dereferenced or indexed. A failed
    // ASSERT leaves the whole test, so later cases do not run.
    ASSERT_EQ(read.has_value(), c.expected.has_value());
    if (read) {
      ASSERT_EQ(read->size(), c.expected->size());
      for (std::size_t i = 0; i < read->size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*read)[i].start_ms, (*c.expected)[i].start_ms);
        EXPECT_EQ((*read)[i].end_ms, (*c.expected)[i].end_ms);
        EXPECT_EQ((*read)[i].text, (*c.expected)[i].text);
        EXPECT_EQ((*read)[i].speaker, (*c.expected)[i].speaker);
        // Compared with a small tolerance because a group's mean is computed in float, where the
        // order of operations can change the last bits.
        EXPECT_FLOAT_EQ((*read)[i].confidence, (*c.expected)[i].confidence);
      }
    }
  }
}

// The display form uses camelCase keys and, unlike the stored form, writes an empty list as "[]".
// NaN again becomes null, and a whole confidence keeps its decimal point, as in 1.0.
TEST(SegmentReaders, DisplayFormHasTheWindowsKeys) {
  std::string out;
  notes::types::json_write_segment_list(out, {{0, 800, "a", std::nullopt, std::nanf("")}, {800, 1500, "b", "S", 0.5f},
                                       {1500, 1600, "c", std::nullopt, 1.0f}});
  EXPECT_EQ(out, R"([{"startMs":0,"endMs":800,"text":"a","speaker":null,"confidence":null},)"
                 R"({"startMs":800,"endMs":1500,"text":"b","speaker":"S","confidence":0.5},)"
                 R"({"startMs":1500,"endMs":1600,"text":"c","speaker":null,"confidence":1.0}])");
  std::string none;
  notes::types::json_write_segment_list(none, {});
  EXPECT_EQ(none, "[]");
}

// The expected segments leave out speaker and confidence, so those are compared at their default
// values.
struct FallbackCase {
  const char* name;
  const char* text;
  std::uint64_t duration_ms;
  std::vector<SegmentResponse> expected;
};

// Time is shared out by byte length: 4 and 10 bytes over 10000 ms put the border at 10000 * 4 / 14
// = 2857. The time shared is at least 1200 ms per sentence, so a duration of 0 still gives two
// sentences 1200 each. No sentence gets less than 800: with 2 and 20 bytes over 2400 ms, the first
// is raised from 218 to 800, the second keeps its 2182, and the end moves out to 2982.
TEST(SegmentReaders, PlainTextFallbackWeighsSentences) {
  const FallbackCase cases[] = {
      {"four_and_ten_bytes", "Hey. Fine, bye.", 10000, {{0, 2857, "Hey."}, {2857, 10000, "Fine, bye."}}},
      {"floor_of_800", "A. Nineteen chars here.", 1000, {{0, 800, "A."}, {800, 2982, "Nineteen chars here."}}},
      {"one_unended_sentence", "  just words  ", 5000, {{0, 5000, "just words"}}},
      {"line_feed_ends", "one\ntwo", 0, {{0, 1200, "one"}, {1200, 2400, "two"}}},
      {"white_space_only", " \n\t ", 1000, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Blank text gives an empty list here, not nullopt as the JSON reader does when it finds
    // nothing.
    EXPECT_EQ(capture::types::fallback_segments_from_text(c.text, c.duration_ms), c.expected);
  }
}

}  // namespace
}  // namespace orlix::capture
