/*
 * Checks how transcription segments are read from JSON that is already parsed, first one at a time
 * and then as a list. Both readers answer with an optional, so a value of the wrong shape gives an
 * empty result with no reason attached.
 */
#include "orlix/stt/transcription_segment.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orlix::stt {
namespace {

TEST(TranscriptionSegment, ReadsAnObjectOrAnArrayOfSixValues) {
  const TranscriptionSegment full{10, 20, "hi", "A", 0.5f, "positive"};
  const TranscriptionSegment bare{0, 5, "x", std::nullopt, 1.0f, std::nullopt};
  // In an object only speaker and sentiment may be missing or null, and unknown keys such as x are
  // skipped. The array form has no names to go by, so it needs all six values, with null in the
  // place of an absent one.
  const struct {
    const char* json;
    std::optional<TranscriptionSegment> segment;
  } cases[] = {
      {R"({"start_ms":10,"end_ms":20,"text":"hi","speaker":"A","confidence":0.5,"sentiment":"positive","x":1})", full},
      {R"([10,20,"hi","A",0.5,"positive"])", full},
      {R"({"start_ms":0,"end_ms":5,"text":"x","confidence":1})", bare},
      {R"({"start_ms":0,"end_ms":5,"text":"x","speaker":null,"confidence":1,"sentiment":null})", bare},
      {R"([0,5,"x",null,1,null])", bare},
      {R"({"start_ms":0,"text":"x","confidence":1})", std::nullopt},                 // no end_ms
      {R"({"start_ms":-1,"end_ms":5,"text":"x","confidence":1})", std::nullopt},    // negative
      {R"({"start_ms":1.5,"end_ms":5,"text":"x","confidence":1})", std::nullopt},   // fractional
      {R"({"start_ms":0,"end_ms":5,"text":3,"confidence":1})", std::nullopt},       // text of another type
      {R"({"start_ms":0,"end_ms":5,"text":"x","confidence":"high"})", std::nullopt},
      {R"({"start_ms":0,"end_ms":5,"text":"x","confidence":1,"speaker":7})", std::nullopt},
      {R"([0,5,"x",null,1])", std::nullopt},                                         // five values
      {R"("text")", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Comparing optionals covers both outcomes: a refused input must equal std::nullopt, an
    // accepted one must match in each field compared.
    EXPECT_EQ(read_transcription_segment(nlohmann::json::parse(c.json)), c.segment);
  }
}

TEST(TranscriptionSegment, AListIsReadAllOrNothing) {
  // The two forms may be mixed within one list.
  const auto good = read_transcription_segments(nlohmann::json::parse(R"([[0,1,"a",null,1,null],{"start_ms":1,"end_ms":2,"text":"b","confidence":0.5}])"));
  ASSERT_TRUE(good);
  ASSERT_EQ(good->size(), 2u);
  EXPECT_EQ((*good)[1].text, "b");
  // The first element is valid, but the second lacks its end, so the whole list is refused.
  EXPECT_FALSE(read_transcription_segments(nlohmann::json::parse(R"([[0,1,"a",null,1,null],{"start_ms":1}])")));
  EXPECT_FALSE(read_transcription_segments(nlohmann::json::parse(R"({"start_ms":1})")));
  // An empty list is a success with no segments, distinct from a refusal.
  EXPECT_EQ(read_transcription_segments(nlohmann::json::parse("[]")), std::vector<TranscriptionSegment>{});
}

}  // namespace
}  // namespace orlix::stt
