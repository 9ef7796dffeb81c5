// The workout editor's checks and conversion, and the dictated-workout helpers.
#include "workouts/workout_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workouts/workout_voice.h"
#include "orlix/json/convert.h"

namespace orlix::workouts {
namespace {

// Feeds tables of inputs to the editor's conversion and to the voice helpers, and compares results
// flattened to text so that one comparison covers a whole reply. For the editor, small builders
// assemble a form as JSON, convert reads it and runs the conversion, and the start of the returned
// text tells which stage answered. The voice tests cover the cleaning of a transcript, the warm-up
// words and the list of sets previewed from a parsed workout. The functions under test get their
// input as arguments, and the cases need no database.
std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// A form with `rows` (a JSON array) as its exercises and `blocks` as its circuits.
std::string form(std::string_view rows, std::string_view blocks = "[]", std::string_view extra = "") {
  // The extra text goes in just before the closing brace, so it must begin with its own comma, as
  // in ,"duration_minutes":10080.
  return std::string(R"({"note_id":1,"workout_date":"2025-03-07","exercises":)") + std::string(rows) +
         R"(,"blocks":)" + std::string(blocks) + std::string(extra) + "}";
}

std::string rows_of(int count, std::string_view row) {
  std::string out = "[";
  // The comma goes before each row except the first, so three rows have two commas and a count of
  // 0 gives "[]".
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + std::string(row);
  return out + "]";
}

// JSON that does not fit the form gives "unreadable:" and a failed check gives "err:", so a
// mistyped case cannot pass for a refusal.
std::string convert(const std::string& input_json) {
  auto input = json::from_text<workouts::SaveNoteWorkoutInput>(input_json);
  if (!input) return "unreadable: " + input.error().to_string();
  auto workout = workouts::workout_data_from_editor(*input);
  return workout ? "ok:" + json::to_text(*workout) : "err:" + workout.error().text();
}

struct EditorCase {
  std::string name;
  std::string input;
  std::string expect;  // a full "ok:" reply, an "err:" text, or "ok" alone for any success
};

// The smallest row that passes the checks; cases about other fields use it so that the row itself
// causes no error.
const std::string kSquat = R"({"name":"Squat"})";

// Many cases stand on either side of a limit: 10080 minutes is 7 x 24 x 60, and one more is
// refused. Circuit movements count as exercises, so 119 rows and one movement make 120 and pass,
// while 120 and one are refused before their blank names are looked at. A name of 120 "é" takes
// 240 bytes in UTF-8 and still passes, so the limit counts characters. A weight of 0 is accepted,
// but a distance or height of 0 is not, although their messages also say "between 0 and".
std::vector<EditorCase> editor_cases() {
  // The last case shows what is changed without an error: notes of 600 characters are cut to 500,
  // a label of 100 to 80, and blank notes and an empty effort become null. The 3 sets of the
  // circuit movement do not appear in the result, where the rounds do the repeating. A duration of
  // 0 minutes is kept as 0.
  return {
      {"date_trimmed_and_sets_default_to_one",
       R"({"note_id":1,"workout_date":" 2025-03-07 ","exercises":[{"name":"  Squat ","reps":5,"weight_kg":0}],"blocks":[]})",
       R"(ok:{"exercises":[{"name":"Squat","sets":1,"reps":5,"weight_kg":0.0,"duration_seconds":null,"distance_meters":null,"height_meters":null,"calories":null,"notes":null}],"blocks":[],"duration_minutes":null,"perceived_effort":null,"workout_date":"2025-03-07"})"},
      {"date_in_another_form", R"({"note_id":1,"workout_date":"07/03/2025","exercises":[{"name":"Squat"}],"blocks":[]})",
       "err:Workout date must use YYYY-MM-DD"},
      {"week_of_minutes_passes", form("[" + kSquat + "]", "[]", R"(,"duration_minutes":10080)"), "ok"},
      {"minute_past_a_week", form("[" + kSquat + "]", "[]", R"(,"duration_minutes":10081)"),
       "err:Workout duration cannot exceed 7 days"},
      {"count_before_rows_121", form(rows_of(120, R"({"name":""})"), R"([{"rounds":1,"items":[{"name":""}]}])"),
       "err:A workout can contain at most 120 exercises"},
      {"count_120_passes", form(rows_of(119, kSquat), R"([{"rounds":1,"items":[{"name":"Row"}]}])"), "ok"},
      {"nothing_at_all_counts_first", form("[]", R"([{"rounds":1,"items":[]}])"), "err:Add at least one exercise"},
      {"circuit_without_movements", form("[" + kSquat + "]", R"([{"rounds":1,"items":[]}])"),
       "err:Every circuit needs at least one movement"},
      {"circuit_rounds_zero", form("[]", R"([{"rounds":0,"items":[{"name":"Row"}]}])"),
       "err:Circuit rounds must be between 1 and 20"},
      {"circuit_rounds_21", form("[]", R"([{"rounds":21,"items":[{"name":"Row"}]}])"),
       "err:Circuit rounds must be between 1 and 20"},
      {"blank_name", form(R"([{"name":"   "}])"), "err:Every exercise needs a name"},
      {"name_of_120_characters", form(R"([{"name":")" + repeat("é", 120) + R"("}])"), "ok"},
      {"name_of_121_characters", form(R"([{"name":")" + repeat("a", 121) + R"("}])"),
       "err:Exercise names must be 120 characters or fewer"},
      {"sets_zero", form(R"([{"name":"Squat","sets":0}])"), "err:Sets must be between 1 and 50"},
      {"sets_51", form(R"([{"name":"Squat","sets":51}])"), "err:Sets must be between 1 and 50"},
      {"circuit_movement_sets_51", form("[]", R"([{"rounds":2,"items":[{"name":"Row","sets":51}]}])"),
       "err:Sets must be between 1 and 50"},
      {"reps_zero", form(R"([{"name":"Squat","reps":0}])"), "err:Reps must be between 1 and 10000"},
      {"weight_2000_passes", form(R"([{"name":"Squat","weight_kg":2000}])"), "ok"},
      {"weight_2000_and_a_half", form(R"([{"name":"Squat","weight_kg":2000.5}])"),
       "err:Weight must be between 0 and 2000 kg"},
      {"duration_zero", form(R"([{"name":"Plank","duration_seconds":0}])"),
       "err:Duration must be between 1 second and 7 days"},
      {"distance_zero", form(R"([{"name":"Run","distance_meters":0}])"),
       "err:Distance must be between 0 and 1000000 meters"},
      {"distance_bounds_pass", form(R"([{"name":"Run","distance_meters":0.01},{"name":"Run","distance_meters":1000000}])"),
       "ok"},
      {"height_zero", form(R"([{"name":"Box jump","height_meters":0}])"), "err:Height must be between 0 and 20 meters"},
      {"height_20_passes", form(R"([{"name":"Box jump","height_meters":20}])"), "ok"},
      {"calories_zero", form(R"([{"name":"Row","calories":0}])"), "err:Calories must be between 1 and 100000"},
      {"effort_trimmed", form("[" + kSquat + "]", "[]", R"(,"perceived_effort":" hard ")"), "ok"},
      {"effort_in_capitals", form("[" + kSquat + "]", "[]", R"(,"perceived_effort":"HARD")"),
       "err:Invalid perceived effort"},
      {"effort_checked_after_rows", form(R"([{"name":"Squat","reps":0}])", "[]", R"(,"perceived_effort":"HARD")"),
       "err:Reps must be between 1 and 10000"},
      {"notes_label_and_effort_converted",
       form(R"([{"name":"Squat","notes":")" + repeat("n", 600) + R"("},{"name":"Lunge","notes":"   "}])",
            R"([{"label":")" + repeat("L", 100) + R"(","rounds":2,"items":[{"name":" Row ","sets":3,"calories":12}]}])",
            R"(,"perceived_effort":"","duration_minutes":0)"),
       "ok:{\"exercises\":[{\"name\":\"Squat\",\"sets\":1,\"reps\":null,\"weight_kg\":null,\"duration_seconds\":null,"
       "\"distance_meters\":null,\"height_meters\":null,\"calories\":null,\"notes\":\"" + repeat("n", 500) +
           "\"},{\"name\":\"Lunge\",\"sets\":1,\"reps\":null,\"weight_kg\":null,\"duration_seconds\":null,"
           "\"distance_meters\":null,\"height_meters\":null,\"calories\":null,\"notes\":null}],\"blocks\":[{\"label\":\"" +
           repeat("L", 80) +
           "\",\"rounds\":2,\"items\":[{\"exercise\":\"Row\",\"reps\":null,\"weight_kg\":null,\"duration_seconds\":null,"
           "\"distance_meters\":null,\"height_meters\":null,\"calories\":12,\"notes\":null}]}],\"duration_minutes\":0,"
           "\"perceived_effort\":null,\"workout_date\":\"2025-03-07\"}"},
  };
}

TEST(WorkoutEditor, ChecksAndConvertsTheForm) {
  for (const EditorCase& c : editor_cases()) {
    SCOPED_TRACE(c.name);
    const std::string got = convert(c.input);
    // A bare "ok" asks only for success. It cannot be confused with a full reply, which goes on
    // with a colon and the workout.
    if (c.expect == "ok") {
      EXPECT_TRUE(got.starts_with("ok:")) << got;
    } else {
      EXPECT_EQ(got, c.expect);
    }
  }
}

TEST(WorkoutEditor, EffortKeysGiveTheirValues) {
  auto input = json::from_text<workouts::SaveNoteWorkoutInput>(form("[" + kSquat + "]", "[]", R"(,"perceived_effort":" hard ")"));
  ASSERT_TRUE(input.has_value());
  auto workout = workouts::workout_data_from_editor(*input);
  ASSERT_TRUE(workout.has_value());
  // The table above only shows that " hard " is accepted; this checks that the trimmed key gives
  // the right value.
  EXPECT_EQ(workout->perceived_effort, ai::PerceivedEffort::Hard);
}

TEST(WorkoutVoice, StripsSpokenStartAndStopWords) {
  // Control words are taken off the two ends only, with the punctuation beside them: "done squats
  // done" leaves "squats", but a "done" between two words stays. A transcript of nothing but a
  // control word becomes empty. "end." is not such a word, so it keeps even its full stop.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ok 3 sets of 10 squats at 60 kg, stop.", "3 sets of 10 squats at 60 kg"},
      {"Terminé !", ""},
      {"squats -- done", "squats"},
      {"done squats done", "squats"},
      {"squats done squats", "squats done squats"},
      {"  okay\n 5 burpees –  fini ", "5 burpees"},
      {"row 500 m;,", "row 500 m"},
      {"end.", "end."},
  };
  for (const auto& [transcript, expect] : cases) {
    SCOPED_TRACE(transcript);
    EXPECT_EQ(workouts::normalize_workout_voice_transcript(transcript), expect);
  }
  // Guillemets and end punctuation are dropped and the accented capitals lowered, but apostrophes
  // are kept, at the ends as well as inside the word. A token of dashes alone becomes empty.
  EXPECT_EQ(workouts::normalize_voice_token("«Arrêt!»"), "arrêt");
  EXPECT_EQ(workouts::normalize_voice_token("'l’eau'"), "'l’eau'");
  EXPECT_EQ(workouts::normalize_voice_token("--"), "");
  EXPECT_TRUE(workouts::is_voice_control_token("terminées"));
  // The check expects a token that has already been normalised: with its capital letter "Stop" is
  // not recognised, so callers must normalise first.
  EXPECT_FALSE(workouts::is_voice_control_token("Stop"));
}

TEST(WorkoutVoice, WarmUpWordsFoldOnlyAsciiLetters) {
  // The accented and the plain spelling are both known. Capitals without an accent are lowered and
  // match the plain one, but "É" is left as it is, so "Échauffement" matches neither. The hyphen
  // or the joined form is needed too: "warm up" with a space does not count.
  const std::pair<std::string_view, bool> cases[] = {
      {"Warm-up", true},       {"WARMUP set", true},  {"échauffement", true}, {"ECHAUFFEMENT", true},
      {"Échauffement", false}, {"warm up", false},    {"", false},
  };
  for (const auto& [text, expect] : cases) EXPECT_EQ(workouts::is_warmup_text(text), expect) << text;
}

// Writes each set as its name, "!" for a warm-up, then "@" and the confidence in percent, so
// order, marks and confidence are checked in one text.
std::string preview(std::string_view workout_json) {
  auto workout = json::from_text<ai::WorkoutData>(workout_json);
  EXPECT_TRUE(workout.has_value()) << workout_json;
  std::string out;
  for (const auto& set : workouts::parsed_sets_from_workout_data(*workout)) {
    // The cast drops the fraction, so 0.5 is added first: a float near 0.92 may give slightly less
    // than 92 when multiplied by 100, and would otherwise print as 91.
    out += (out.empty() ? "" : " ") + set.exercise + (set.is_warmup ? "!" : "") + "@" +
           std::to_string(static_cast<int>(set.confidence * 100 + 0.5F));
  }
  return out;
}

TEST(WorkoutVoice, PreviewsBlocksRoundAfterRoundBeforeExercises) {
  // Three rounds of two movements give six sets, a and b in turn, all marked by the block's label.
  // Reps give a confidence of 92, a height alone 75. The separate exercise with 2 sets adds
  // nothing, because the blocks already gave sets.
  EXPECT_EQ(preview(R"({"exercises":[{"name":"Zzyx","sets":2}],
      "blocks":[{"label":"Warm-up","rounds":3,"items":[{"exercise":"Zzyx a","reps":10},{"exercise":"Zzyx b","height_meters":0.5}]}]})"),
            "Zzyx a!@92 Zzyx b!@75 Zzyx a!@92 Zzyx b!@75 Zzyx a!@92 Zzyx b!@75");
  // The block's only movement has a blank name and gives no sets, so the exercises are used
  // instead. Here the mark comes from the exercise's notes.
  EXPECT_EQ(preview(R"({"exercises":[{"name":"Zzyx","sets":2,"notes":"échauffement"}],
      "blocks":[{"rounds":3,"items":[{"exercise":"  "}]}]})"),
            "Zzyx!@88 Zzyx!@88");
  auto count = [](std::string_view json_text) {
    auto workout = json::from_text<ai::WorkoutData>(json_text);
    // Unreadable JSON counts as 0, which none of the checks below expects, so it fails the test.
    return workout ? workouts::parsed_sets_from_workout_data(*workout).size() : 0U;
  };
  // One exercise shows at most 20 sets, and 0 sets or 0 rounds are raised to 1.
  EXPECT_EQ(count(R"({"exercises":[{"name":"Zzyx","sets":40}]})"), 20U);
  EXPECT_EQ(count(R"({"exercises":[{"name":"Zzyx","sets":0}]})"), 1U);
  EXPECT_EQ(count(R"({"exercises":[],"blocks":[{"rounds":0,"items":[{"exercise":"Zzyx"}]}]})"), 1U);
  // Six exercises of 20 and one of 10 make 130 sets, each within its own limit, and the whole
  // preview is cut at 120.
  EXPECT_EQ(count(R"({"exercises":[{"name":"A","sets":20},{"name":"B","sets":20},{"name":"C","sets":20},
      {"name":"D","sets":20},{"name":"E","sets":20},{"name":"F","sets":20},{"name":"G","sets":10}]})"),
            120U);
}

}  // namespace
}  // namespace orlix::workouts
