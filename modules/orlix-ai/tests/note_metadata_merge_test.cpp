/*
 * Checks how an update is merged into the stored metadata text of a note. The table rows each
 * merge one update and compare the keys they list, while the tests below look at the whole text,
 * repeated merges and reading back. An update that sets pipeline_version acts as a full pass and
 * may clear stored values; without it the merge is partial and mostly fills gaps. Stored text that
 * is malformed or has keys unknown to the record has rows of its own.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "orlix/ai/note_metadata_merge.h"
#include "orlix/json/convert.h"

namespace orlix::ai {
namespace {

// Parses the merged text again, so rows compare values and do not depend on key order or spacing.
json::Value merged(const std::optional<std::string>& existing, NoteMetadata update) {
  return json::Value::parse(merge_note_metadata(existing, std::move(update)));
}

// Starts from a default record, so that a row states only the fields its update brings.
NoteMetadata with(void (*fill)(NoteMetadata&)) {
  NoteMetadata m;
  fill(m);
  return m;
}

// Each row merges one update into one stored text and checks the listed keys of the result (the other keys
// are whatever the merge gives; the rows that care about the whole object say so).
struct MergeCase {
  // Becomes the test name, so it must be unique in the table and hold only letters, digits and
  // underscores.
  const char* name;
  std::optional<std::string> existing;
  // A plain function pointer: the lambdas in the table must not capture anything.
  void (*update)(NoteMetadata&);
  const char* expect;  // an object: each of its keys must hold exactly this value in the result
};

// For most single values the update wins when it brings one, as with template and
// processingDurationMs. Tone, project hint, debrief and key points work the other way round: the
// stored value stays unless it is empty or malformed. Speaker names merge label by label, with the
// update winning for S2 and adding S3. When the stored text is not a JSON object or array, nothing
// of it is kept.
const MergeCase kCases[] = {
    // One malformed stored key must not cost the others: they are merged as usual and the bad value stays.
    {"malformed_key_keeps_the_other_stored_keys",
     R"({"keyPoints":null,"tone":"calm","actionItems":[{"text":"Call Ada","dueDate":null,"priority":"high","assignee":null}],"projectHint":"Atlas","pendingTranscription":true})",
     [](NoteMetadata& u) { u.formatted_text = "new"; },
     R"({"keyPoints":null,"tone":"calm","actionItems":[{"text":"Call Ada","dueDate":null,"priority":"high","assignee":null}],"projectHint":"Atlas","pendingTranscription":true,"formattedText":"new"})"},
    {"malformed_debrief_is_kept_raw",
     R"({"debrief":{"risks":["late"]},"tone":"calm"})", [](NoteMetadata& u) { u.raw_text = "r"; },
     R"({"debrief":{"risks":["late"]},"tone":"calm","rawText":"r"})"},
    {"malformed_key_is_replaced_when_the_update_brings_a_value",
     R"({"keyPoints":"not a list","tone":"calm"})", [](NoteMetadata& u) { u.key_points = {"a"}; },
     R"({"keyPoints":["a"],"tone":"calm"})"},
    {"malformed_nested_item_costs_only_its_list",
     R"({"taskProposals":[{"text":"no priority"}],"actionItems":[{"text":"ok","priority":"low"}]})",
     [](NoteMetadata& u) { u.tone = "t"; },
     R"({"taskProposals":[{"text":"no priority"}],"actionItems":[{"text":"ok","dueDate":null,"priority":"low","assignee":null}]})"},
    {"foreign_keys_stay", R"({"pendingTranscription":true,"audioSavedLocally":false})",
     [](NoteMetadata& u) { u.tone = "t"; }, R"({"pendingTranscription":true,"audioSavedLocally":false,"tone":"t"})"},
    // A repeated key makes the record unreadable (it merges as empty), but the stored object's other keys stay.
    {"repeated_key_keeps_foreign_keys", R"({"tone":"a","tone":"b","pendingTranscription":true})",
     [](NoteMetadata& u) { u.raw_text = "r"; }, R"({"tone":null,"rawText":"r","pendingTranscription":true})"},
    {"text_that_is_not_json_is_dropped", "not json", [](NoteMetadata& u) { u.tone = "t"; }, R"({"tone":"t"})"},
    {"json_string_is_dropped", R"("x")", [](NoteMetadata& u) { u.tone = "t"; }, R"({"tone":"t"})"},
    {"array_form_is_read_as_a_whole", R"([true,"meeting"])", [](NoteMetadata& u) { u.tone = "t"; },
     R"({"explicitCapture":true,"template":"meeting","tone":"t"})"},
    {"provenance_replaced_only_when_given", R"({"template":"a","formatModel":"m"})",
     [](NoteMetadata& u) { u.template_name = "b"; }, R"({"template":"b","formatModel":"m"})"},
    {"stored_key_points_win", R"({"keyPoints":["old"]})", [](NoteMetadata& u) { u.key_points = {"new"}; },
     R"({"keyPoints":["old"]})"},
    {"empty_key_points_are_filled", R"({"keyPoints":[]})", [](NoteMetadata& u) { u.key_points = {"new"}; },
     R"({"keyPoints":["new"]})"},
    {"stored_tone_project_and_debrief_win",
     R"({"tone":"a","projectHint":"P","debrief":{"changes":["c"],"actions":[],"risks":[]}})",
     [](NoteMetadata& u) {
       // The three fields are set to values that differ from the stored ones, so a wrong winner
       // shows.
       u.tone = "b";
       u.project_hint = "Q";
       // The stored debrief wins as a whole: changes stays ["c"] and does not become ["c","d"]. It
       // is written back in full, which adds the null projectHint.
       u.debrief = DebriefMeta{{"d"}, {}, {}, std::nullopt};
     },
     R"({"tone":"a","projectHint":"P","debrief":{"changes":["c"],"actions":[],"risks":[],"projectHint":null}})"},
    {"partial_update_with_empty_items_keeps_them",
     R"({"actionItems":[{"text":"a","priority":"low"}]})", [](NoteMetadata& u) { u.tone = "t"; },
     R"({"actionItems":[{"text":"a","dueDate":null,"priority":"low","assignee":null}]})"},
    {"full_pass_clears_items", R"({"actionItems":[{"text":"a","priority":"low"}]})",
     [](NoteMetadata& u) { u.pipeline_version = "extract-v1.9"; },
     R"({"actionItems":[],"taskProposals":[],"pipelineVersion":"extract-v1.9"})"},
    {"meeting_block_is_taken_whole", R"({"objective":"old","decisions":["d"],"nextStep":"n"})",
     [](NoteMetadata& u) {
       // The schema version is what lets the meeting block through. The block is then replaced as
       // one unit, so objective and nextStep, which this update leaves empty, become null instead
       // of keeping "old" and "n". The next row sets objective without a version and changes
       // nothing.
       u.meeting_schema_version = "operational-v4";
       u.decisions = {"e"};
     },
     R"({"meetingSchemaVersion":"operational-v4","objective":null,"decisions":["e"],"nextStep":null})"},
    {"meeting_block_untouched_without_schema", R"({"objective":"old"})",
     [](NoteMetadata& u) { u.objective = "new"; }, R"({"objective":"old"})"},
    {"speaker_names_merge_per_label", R"({"speakerNames":{"S1":"Ada","S2":"Bo"}})",
     [](NoteMetadata& u) { u.speaker_names = {{"S2", "Bob"}, {"S3", "Cy"}}; },
     R"({"speakerNames":{"S1":"Ada","S2":"Bob","S3":"Cy"}})"},
    {"review_flag_stays_true_on_partial_false", R"({"workoutReview":true})",
     [](NoteMetadata& u) { u.workout_review = false; }, R"({"workoutReview":true})"},
    {"review_flag_filled_when_absent", R"({})", [](NoteMetadata& u) { u.workout_review = false; },
     R"({"workoutReview":false})"},
    {"full_pass_sets_review_and_source", R"({"workoutReview":true,"workoutSource":"ai"})",
     [](NoteMetadata& u) { u.pipeline_version = "v"; }, R"({"workoutReview":null,"workoutSource":null})"},
    {"full_pass_replaces_workout",
     R"({"workout":{"exercises":[{"name":"run"}]},"workoutSource":"ai"})",
     [](NoteMetadata& u) { u.pipeline_version = "v"; }, R"({"workout":null})"},
    {"manual_workout_survives_a_full_pass",
     R"({"workout":{"exercises":[{"name":"run"}],"workout_date":"2025-01-02"},"workoutSource":"manual"})",
     [](NoteMetadata& u) {
       // A full pass drops a stored workout whose source is ai, as the row before this one shows.
       // Here the source is manual, so the stored workout is kept and merged with the new one.
       u.pipeline_version = "v";
       // The fields are exercises, blocks, duration, effort and date. The squat is appended after
       // the stored run, the 30 minutes fill a gap, and the stored date 2025-01-02 wins over
       // 2030-01-01.
       u.workout = WorkoutData{{{"squat"}}, {}, 30U, std::nullopt, std::string("2030-01-01")};
       // Must not replace the stored manual, or the next full pass would no longer keep the
       // workout.
       u.workout_source = "ai";
     },
     R"({"workoutSource":"manual","workout":{"exercises":[{"name":"run","sets":null,"reps":null,"weight_kg":null,"duration_seconds":null,"distance_meters":null,"height_meters":null,"calories":null,"notes":null},{"name":"squat","sets":null,"reps":null,"weight_kg":null,"duration_seconds":null,"distance_meters":null,"height_meters":null,"calories":null,"notes":null}],"blocks":[],"duration_minutes":30,"perceived_effort":null,"workout_date":"2025-01-02"}})"},
    {"processing_times_replaced_when_given", R"({"processingStartedAt":"a","processingDurationMs":5})",
     [](NoteMetadata& u) { u.processing_duration_ms = 7; }, R"({"processingStartedAt":"a","processingDurationMs":7})"},
    {"tags_replaced_only_when_not_empty", R"({"detectedTags":["x"],"detectedContentType":"idea"})",
     [](NoteMetadata& u) { u.detected_content_type = "task"; }, R"({"detectedTags":["x"],"detectedContentType":"task"})"},
};

class NoteMetadataMerge : public ::testing::TestWithParam<MergeCase> {};
TEST_P(NoteMetadataMerge, GivesTheListedValues) {
  const MergeCase& c = GetParam();
  const json::Value out = merged(c.existing, with(c.update));
  const json::Value expect = json::Value::parse(c.expect);
  // Only the keys named in the row are compared, but each value in full, nested keys included. A
  // key that a row leaves out can change unnoticed.
  for (const auto& [key, value] : expect.items()) {
    SCOPED_TRACE(key);
    // Many rows expect null, and this tells a key holding null from a key that is absent.
    ASSERT_TRUE(out.contains(key));
    EXPECT_EQ(out[key], value);
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, NoteMetadataMerge, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NoteMetadataMergeText, UpdateAloneGivesEveryKeySortedWithWidenedFloats) {
  NoteMetadata update;
  update.formatted_text = "text";
  // 0.85 has no exact float. Widened to double it becomes 0.8500000238418579, which is the number
  // in the expected text.
  update.template_confidence = 0.85F;
  // Without stored text all 36 keys are written, with null or an empty list or object where the
  // update has nothing. A new field in the record changes this string and the count of 36 in the
  // next test.
  EXPECT_EQ(merge_note_metadata(std::nullopt, update),
            R"({"actionItems":[],"aiSpeakerNames":{},"analysisModel":null,"analysisProvider":null,"debrief":null,)"
            R"("decisions":[],"detectedContentType":null,"detectedTags":[],"explicitCapture":null,"formatModel":null,)"
            R"("formatProvider":null,"formattedText":"text","keyPoints":[],"meetingSchemaVersion":null,"nextStep":null,)"
            R"("objective":null,"openPoints":[],"participants":[],"pipelineVersion":null,"processingCompletedAt":null,)"
            R"("processingDurationMs":null,"processingStartedAt":null,"projectHint":null,"rawText":null,)"
            R"("speakerNames":{},"speakerResolutions":[],"taskProposals":[],"template":null,)"
            R"("templateConfidence":0.8500000238418579,"tone":null,"topicRecaps":[],"transcriptionModel":null,)"
            R"("transcriptionProvider":null,"workout":null,"workoutReview":null,"workoutSource":null})");
}

TEST(NoteMetadataMergeText, MalformedStoredKeyIsTheOnlyKeyNotRewritten) {
  // The stored text as a whole does not read, but every well-formed key of it comes through.
  const std::string stored = R"({"keyPoints":null,"tone":"calm","participants":["Ada"],"speakerNames":{"S1":"Ada"}})";
  // Makes sure the text really fails as a whole; otherwise the checks below would not exercise the
  // merge key by key.
  ASSERT_FALSE(read_note_metadata(stored));
  const json::Value out = merged(stored, NoteMetadata{});
  // All keys of the record and no others, as the stored text holds no foreign ones.
  EXPECT_EQ(out.size(), 36U);
  // The bad value stays null and is not turned into an empty list, since the update brings no key
  // points.
  EXPECT_TRUE(out["keyPoints"].is_null());
  EXPECT_EQ(out["tone"], "calm");
  EXPECT_EQ(out["participants"], json::Value::parse(R"(["Ada"])"));
  EXPECT_EQ(out["speakerNames"], json::Value::parse(R"({"S1":"Ada"})"));
}

TEST(NoteMetadataMergeText, WorkoutMergedTwiceAppendsTwice) {
  // Builds a fresh but equal update for each merge, so the second one repeats the first exactly.
  auto update = [] {
    NoteMetadata u;
    u.workout = WorkoutData{{{"pushup"}}, {{std::string("A"), 2U, {{"lunge"}}}}, std::nullopt, PerceivedEffort::Easy,
                            std::nullopt};
    return u;
  };
  // No pipeline version is set, so both merges are partial and add to the stored workout.
  const std::string once = merge_note_metadata(R"({"workout":{"exercises":[{"name":"run"}]}})", update());
  const json::Value twice = merged(once, update());
  const json::Value& workout = twice["workout"];
  // One run and a pushup from each merge make three. Equal exercises are not folded together, so
  // merging the same update again makes the lists grow.
  ASSERT_EQ(workout["exercises"].size(), 3U);
  EXPECT_EQ(workout["exercises"][2]["name"], "pushup");
  EXPECT_EQ(workout["blocks"].size(), 2U);
  EXPECT_EQ(workout["perceived_effort"], "easy");
}

TEST(NoteMetadataMergeText, ResultReadsBackAsNoteMetadata) {
  // Sets both versions, so the update is a full pass that also brings its meeting block. The
  // foreign key in the stored text must not stop the reader.
  NoteMetadata update;
  update.pipeline_version = "extract-v1.9";
  update.task_proposals = {{"t", "lundi", "high", "Ada", 0.5F}};
  update.topic_recaps = {{"T", std::nullopt, {}, TopicStatus::Open, {}, {}, {}, {}}};
  update.meeting_schema_version = "operational-v4";
  const std::string text = merge_note_metadata(R"({"pendingTranscription":true})", update);
  auto read = read_note_metadata(text);
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(read->task_proposals.size(), 1U);
  // The enum goes out as text and has to come back as the same value; at throws if the list came
  // back empty.
  EXPECT_EQ(read->topic_recaps.at(0).status, TopicStatus::Open);
}

}  // namespace
}  // namespace orlix::ai
