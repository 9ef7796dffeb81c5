/*
 * Pins the JSON text of NoteMetadata in both directions, along with the small helpers built on its
 * reader. Records built in code go through note_metadata_to_json and are compared with literal
 * text, and literal text goes through read_note_metadata and is compared by writing the result
 * again. Because the reading tests lean on the writer, the two literal-text tests near the top are
 * the ones that hold the writer itself in place. Failure cases compare the whole error message,
 * position included. The last tests turn a record into a json::Value, where key order and float
 * digits differ from the direct text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "orlix/ai/note_metadata.h"
#include "orlix/json/convert.h"
#include "orlix/json/testing/read_case.h"
#include "orlix/json/to_value.h"
#include "orlix/json/writer.h"

namespace orlix::ai {
namespace {

using json::testing::ReadCase;

// An empty record still writes all 36 keys: null for an unset optional, [] for a list and {} for a
// map. The key order is part of the expectation, so adding or moving a field in the writer means
// changing this text too.
constexpr std::string_view kDefaultText =
    R"({"explicitCapture":null,"template":null,"formattedText":null,"templateConfidence":null,"rawText":null,)"
    R"("transcriptionProvider":null,"transcriptionModel":null,"analysisProvider":null,"analysisModel":null,)"
    R"("formatProvider":null,"formatModel":null,"pipelineVersion":null,"processingStartedAt":null,)"
    R"("processingCompletedAt":null,"processingDurationMs":null,"keyPoints":[],"tone":null,"actionItems":[],)"
    R"("taskProposals":[],"projectHint":null,"debrief":null,"workout":null,"workoutReview":null,"workoutSource":null,)"
    R"("detectedContentType":null,"detectedTags":[],"meetingSchemaVersion":null,"objective":null,"topicRecaps":[],)"
    R"("speakerResolutions":[],"aiSpeakerNames":{},"decisions":[],"openPoints":[],"nextStep":null,"participants":[],)"
    R"("speakerNames":{}})";

// A record with every field set, nested records included.
NoteMetadata full_record() {
  // The nested records below are filled by position, so the order of their members matters.
  // Swapping two members of the same type would still compile and put values under the wrong keys,
  // which the golden text then shows.
  NoteMetadata m;
  m.explicit_capture = true;
  m.template_name = "meeting";
  m.formatted_text = "## Plan\n- ship";
  // 0.9 has no exact float form, so this value shows whether the writer prints the short float
  // digits or the widened double. The other floats here, 0.75 and 100.5, are exact and could not
  // tell the two apart.
  m.template_confidence = 0.9F;
  m.raw_text = "plan ship";
  m.transcription_provider = "whisper";
  m.transcription_model = "base";
  m.analysis_provider = "cloud";
  m.analysis_model = "gemini";
  m.format_provider = "cloud_proxy";
  m.format_model = "cloud-proxy";
  m.pipeline_version = "extract-v1.9";
  m.processing_started_at = "2025-03-04T09:00:00Z";
  m.processing_completed_at = "2025-03-04T09:00:02Z";
  m.processing_duration_ms = 2000;
  m.key_points = {"ship in May"};
  m.tone = "calm";
  m.action_items = {{"Send plan", std::nullopt, "high", "Nora"}};
  m.task_proposals = {{"Send plan", "2025-03-07", "medium", std::nullopt, 0.75F}};
  m.project_hint = "Atlas";
  m.debrief = DebriefMeta{{"date moved"}, {}, {}, std::nullopt};
  m.workout = WorkoutData{{{"squat", 3U, 5U, 100.5F}}, {}, 45U, PerceivedEffort::Hard, std::nullopt};
  m.workout_review = false;
  m.workout_source = "ai";
  m.detected_content_type = "meeting";
  m.detected_tags = {"atlas", "plan"};
  m.meeting_schema_version = "operational-v4";
  m.objective = "decide launch";
  m.topic_recaps = {{"Launch", std::nullopt, {}, TopicStatus::Decided, {"May"}, {}, {}, {{std::nullopt, "book room", "friday"}}}};
  m.speaker_resolutions = {{{"S1"}, "Nora", SpeakerResolutionBasis::DirectAddress}};
  // Given in the order S2, S1 on purpose: the golden text expects S1 first, so the written order
  // comes from the keys and not from insertion.
  m.ai_speaker_names = {{"S2", "Yann"}, {"S1", "Nora"}};
  m.decisions = {"ship"};
  m.open_points = {"budget"};
  m.next_step = "kick-off";
  m.participants = {"Nora", "Yann"};
  m.speaker_names = {{"S1", "Nora B."}};
  return m;
}

TEST(NoteMetadataText, EmptyRecordWritesEveryKeyInDeclaredOrder) {
  EXPECT_EQ(note_metadata_to_json(NoteMetadata{}), kDefaultText);
}

TEST(NoteMetadataText, FullRecordGoldenText) {
  // Key style changes with the level. The record's own keys and those of action items, task
  // proposals and the debrief are camelCase, while workout and topic recap members use snake_case,
  // as in "weight_kg" and "due_date". The same idea therefore appears as "openPoints" on the
  // record and "open_points" inside a topic.
  EXPECT_EQ(note_metadata_to_json(full_record()),
            R"({"explicitCapture":true,"template":"meeting","formattedText":"## Plan\n- ship","templateConfidence":0.9,)"
            R"("rawText":"plan ship","transcriptionProvider":"whisper","transcriptionModel":"base",)"
            R"("analysisProvider":"cloud","analysisModel":"gemini","formatProvider":"cloud_proxy",)"
            R"("formatModel":"cloud-proxy","pipelineVersion":"extract-v1.9",)"
            R"("processingStartedAt":"2025-03-04T09:00:00Z","processingCompletedAt":"2025-03-04T09:00:02Z",)"
            R"("processingDurationMs":2000,"keyPoints":["ship in May"],"tone":"calm",)"
            R"("actionItems":[{"text":"Send plan","dueDate":null,"priority":"high","assignee":"Nora"}],)"
            R"("taskProposals":[{"text":"Send plan","dueDate":"2025-03-07","priority":"medium","assignee":null,"confidence":0.75}],)"
            R"("projectHint":"Atlas","debrief":{"changes":["date moved"],"actions":[],"risks":[],"projectHint":null},)"
            R"("workout":{"exercises":[{"name":"squat","sets":3,"reps":5,"weight_kg":100.5,"duration_seconds":null,)"
            R"("distance_meters":null,"height_meters":null,"calories":null,"notes":null}],"blocks":[],)"
            R"("duration_minutes":45,"perceived_effort":"hard","workout_date":null},)"
            R"("workoutReview":false,"workoutSource":"ai","detectedContentType":"meeting","detectedTags":["atlas","plan"],)"
            R"("meetingSchemaVersion":"operational-v4","objective":"decide launch",)"
            R"("topicRecaps":[{"title":"Launch","context":null,"arbitration":[],"status":"decided","outcomes":["May"],)"
            R"("figures":[],"open_points":[],"actions":[{"owner":null,"action":"book room","due_date":"friday"}]}],)"
            R"("speakerResolutions":[{"labels":["S1"],"name":"Nora","basis":"direct_address"}],)"
            R"("aiSpeakerNames":{"S1":"Nora","S2":"Yann"},"decisions":["ship"],"openPoints":["budget"],)"
            R"("nextStep":"kick-off","participants":["Nora","Yann"],"speakerNames":{"S1":"Nora B."}})");
}

TEST(NoteMetadataText, NonFiniteConfidenceIsNull) {
  // JSON has no spelling for NaN or the infinities, so a set but non-finite confidence is written
  // just like an unset one. That makes the conversion one-way: reading the text back gives an
  // absent value.
  for (float v : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()}) {
    NoteMetadata m;
    m.template_confidence = v;
    EXPECT_NE(note_metadata_to_json(m).find(R"("templateConfidence":null,)"), std::string::npos) << v;
  }
}

TEST(NoteMetadataText, WrittenTextReadsBackToTheSameRecord) {
  const std::string written = note_metadata_to_json(full_record());
  auto read = read_note_metadata(written);
  // ASSERT rather than EXPECT, because the next line dereferences the result and must not run
  // after a failed read.
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(note_metadata_to_json(*read), written);
}

// Gives the failure table a plain function from text to text, the shape a ReadCase calls. A failed
// read is rendered as "err:" followed by the message, so one string comparison covers both the
// outcome and its wording.
std::string read(std::string_view text) { return json::testing::render(read_note_metadata(text)); }

class NoteMetadataReadFailure : public ::testing::TestWithParam<ReadCase> {};
// Each case carries its own reader as well as its input and expected text, so the body needs no
// knowledge of the type being read.
TEST_P(NoteMetadataReadFailure, FailsAsAWhole) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// The columns tell when the reader gives up. A wrong value is reported at its last character: in
// {"keyPoints":null} the null ends at column 17. A repeated key is reported at the closing quote
// of its second occurrence, before its value is read, and a missing nested field at the closing
// brace of the nested object. In the array of 37, column 160 is the first character of the element
// after the 36 fields. One bad nested record fails the whole read instead of being dropped.
const ReadCase kFailureCases[] = {
    {"null_list", read, R"({"keyPoints":null})", "err:invalid type: null, expected a sequence at line 1 column 17"},
    {"null_map", read, R"({"speakerNames":null})", "err:invalid type: null, expected a map at line 1 column 20"},
    {"map_value_not_text", read, R"({"speakerNames":{"S1":1}})",
     "err:invalid type: integer `1`, expected a string at line 1 column 23"},
    {"repeated_key", read, R"({"tone":"a","tone":"b"})", "err:duplicate field `tone` at line 1 column 18"},
    {"negative_duration", read, R"({"processingDurationMs":-1})",
     "err:invalid value: integer `-1`, expected u64 at line 1 column 26"},
    {"fractional_duration", read, R"({"processingDurationMs":1.5})",
     "err:invalid type: floating point `1.5`, expected u64 at line 1 column 27"},
    {"nested_debrief_without_changes", read, R"({"tone":"calm","debrief":{"risks":[]}})",
     "err:missing field `changes` at line 1 column 37"},
    {"nested_proposal_without_priority", read, R"({"taskProposals":[{"text":"x"}]})",
     "err:missing field `priority` at line 1 column 30"},
    {"unknown_perceived_effort", read, R"({"workout":{"exercises":[],"perceived_effort":"brutal"}})",
     "err:unknown variant `brutal`, expected one of `easy`, `moderate`, `hard`, `max` at line 1 column 54"},
    {"text_after_the_object", read, R"({} x)", "err:trailing characters at line 1 column 4"},
    {"array_of_37_elements", read,  // lists and maps as empty values, the rest null
     "[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,[],n"
     "ull,[],[],null,null,null,null,null,null,[],null,null,[],[],{},[],[],null,[],{},null]",
     "err:trailing characters at line 1 column 160"},
    {"array_then_a_second_value", read, "[] []", "err:trailing characters at line 1 column 4"},
};
INSTANTIATE_TEST_SUITE_P(Stored, NoteMetadataReadFailure, ::testing::ValuesIn(kFailureCases),
                         json::testing::case_name);

TEST(NoteMetadataRead, AcceptedTexts) {
  struct Case {
    const char* name;
    std::string_view input;
    NoteMetadata (*expected)();
  };
  // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
  // Unlike the recap structs, this record accepts an array of any length tried here, from zero to
  // three elements, and leaves the remaining fields at their defaults.
  const Case cases[] = {
      {"empty_object_is_the_empty_record", " {} \n", [] { return NoteMetadata{}; }},
      {"unknown_keys_are_skipped_whatever_they_hold",
       R"({"pendingTranscription":{"a":[1,{"b":null}]},"audioSavedLocally":[true],"tone":"calm"})",
       [] { NoteMetadata m; m.tone = "calm"; return m; }},
      {"whole_duration", R"({"processingDurationMs":1500})",
       [] { NoteMetadata m; m.processing_duration_ms = 1500; return m; }},
      {"integer_confidence_is_a_float", R"({"templateConfidence":1})",
       [] { NoteMetadata m; m.template_confidence = 1.0F; return m; }},
      {"nulls_are_absent_values", R"({"tone":null,"debrief":null,"workout":null,"explicitCapture":null})",
       [] { return NoteMetadata{}; }},
      {"array_form_may_stop_early", R"([true,"meeting"])",
       [] { NoteMetadata m; m.explicit_capture = true; m.template_name = "meeting"; return m; }},
      {"empty_array_is_the_empty_record", "[]", [] { return NoteMetadata{}; }},
      {"three_elements_set_the_first_three_fields", R"([false,"meeting","Body"])",
       [] { NoteMetadata m; m.explicit_capture = false; m.template_name = "meeting"; m.formatted_text = "Body"; return m; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_note_metadata(c.input);
    ASSERT_TRUE(read) << read.error().to_string();
    // Records are compared through their written text, so a mismatch prints as readable JSON. The
    // comparison sees only what the writer distinguishes; a non-finite confidence and an absent
    // one, for example, would look equal.
    EXPECT_EQ(note_metadata_to_json(*read), note_metadata_to_json(c.expected()));
  }
}

TEST(NoteMetadataRead, SpeakerNamesAreWrittenBackInAscendingKeyOrder) {
  // Keys sort as text and not by number: S10 lands between S1 and S2 because '1' comes before '2'
  // in the second character.
  auto read = read_note_metadata(R"({"aiSpeakerNames":{"S2":"Yann","S10":"Ada","S1":"Nora"}})");
  ASSERT_TRUE(read);
  EXPECT_NE(note_metadata_to_json(*read).find(R"("aiSpeakerNames":{"S1":"Nora","S10":"Ada","S2":"Yann"})"),
            std::string::npos);
}

TEST(NoteMetadataOptions, ParseOptAndDefaultDropTheError) {
  // No text and unreadable text both give an empty optional, so a caller of this helper cannot
  // tell the two apart.
  EXPECT_FALSE(parse_note_metadata_opt(std::nullopt));
  EXPECT_FALSE(parse_note_metadata_opt(std::string(R"({"keyPoints":null})")));
  auto parsed = parse_note_metadata_opt(std::string(R"({"tone":"calm"})"));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->tone, "calm");

  // The array is cut off after its first element, so the read fails and the fallback is a whole
  // empty record, with nothing kept from the part already read. The line after it shows that a
  // successful read passes through unchanged.
  EXPECT_EQ(note_metadata_to_json(note_metadata_or_default(read_note_metadata("[1"))), kDefaultText);
  EXPECT_EQ(note_metadata_or_default(read_note_metadata(R"({"tone":"x"})")).tone, "x");
}

TEST(NoteMetadataOptions, ParseErrorTextCarriesThePosition) {
  // The line break puts the bad value on the second line, where "tone" with its quotes takes six
  // columns, the colon is the seventh and the 5 is the eighth.
  auto failed = read_note_metadata("{\n\"tone\":5}");
  ASSERT_FALSE(failed);
  EXPECT_EQ(metadata_parse_error_text(failed.error()), "invalid type: integer `5`, expected a string at line 2 column 8");

  // A json::Value no longer knows where its parts stood in the text, so the same type error comes
  // without the "at line ... column ..." ending.
  auto unplaced = json::from_value<NoteMetadata>(json::Value::parse(R"({"tone":5})"));
  ASSERT_FALSE(unplaced);
  EXPECT_EQ(metadata_parse_error_text(unplaced.error()), "invalid type: integer `5`, expected a string");
}

TEST(NoteMetadataOptions, ManualWorkoutIsKeptOnlyForTheExactSource) {
  struct Case {
    const char* name;
    std::optional<std::string> source;
    bool present;
    bool kept;
  };
  // The match is exact, so "Manual" is refused. In the last row the source is never used: the
  // outer optional stays empty, and the helper has to cope with that.
  const Case cases[] = {
      {"manual", "manual", true, true},
      {"other_case", "Manual", true, false},
      {"ai", "ai", true, false},
      {"no_source", std::nullopt, true, false},
      {"no_record", "manual", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<NoteMetadata> m;
    if (c.present) {
      m.emplace();
      m->workout_source = c.source;
    }
    // No case sets the workout itself, so the outcome rests on workout_source alone; a record
    // marked "manual" is kept even when its workout is empty.
    EXPECT_EQ(manual_workout_metadata(m).has_value(), c.kept);
  }
}

TEST(NoteMetadataValue, HoldsTheSameKeysSortedWithWidenedFloats) {
  NoteMetadata m;
  m.template_confidence = 0.9F;
  m.task_proposals = {{"t", std::nullopt, "low", std::nullopt, 0.85F}};
  m.ai_speaker_names = {{"S2", "Yann"}, {"S1", "Nora"}};
  // Going through a Value sorts the keys, so "actionItems" leads instead of "explicitCapture", and
  // floats become doubles. 0.9F therefore prints as 0.8999999761581421 here but as 0.9 in the
  // direct text, which means the two texts of one record are not interchangeable byte for byte.
  const json::Value v = json::to_value(m);
  EXPECT_EQ(v.size(), 36U);
  const std::string text = json::json_value_to_string(v);
  EXPECT_EQ(text.substr(0, 40), R"({"actionItems":[],"aiSpeakerNames":{"S1")");
  EXPECT_NE(text.find(R"("templateConfidence":0.8999999761581421)"), std::string::npos);
  EXPECT_NE(text.find(R"("confidence":0.8500000238418579)"), std::string::npos);
}

TEST(NoteMetadataValue, NonFiniteFloatIsNull) {
  NoteMetadata m;
  m.template_confidence = std::numeric_limits<float>::infinity();
  // The Value path has its own float conversion, so the null rule for non-finite numbers is
  // checked here separately from the text writer.
  EXPECT_TRUE(json::to_value(m)["templateConfidence"].is_null());
}

}  // namespace
}  // namespace orlix::ai
