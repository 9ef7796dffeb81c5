/*
 * Pins how workout JSON is read into WorkoutData, ExerciseData, WorkoutBlock and WorkoutItem, and
 * what the reader says when it refuses. Each row pairs an input with one expected string: "ok:"
 * plus the value written back with its absent fields filled in, or "err:" plus the exact message
 * and position. Three tables feed one parameterized test, going from the whole workout to bare
 * lists of exercises and then to blocks and their items. The expected text is compared whole, so a
 * changed field order, number format or error wording fails these rows.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "orlix/ai/workout_data.h"
#include "orlix/json/testing/read_case.h"

namespace orlix::ai {
namespace {

using json::testing::read_text;
using json::testing::ReadCase;

// A workout is read where it may be null: as an extraction's "workout_data" or a note's stored "workout".
using MaybeWorkout = std::optional<WorkoutData>;

// The fixture holds no state and names no workout type. Each row carries its own reader, chosen by
// the template argument of read_text, so a single test body serves nullable workouts, exercise
// lists, block lists and item lists.
class WorkoutRead : public ::testing::TestWithParam<ReadCase> {};
// Both sides are plain results in the same "ok:" or "err:" form, so a refused input is an ordinary
// expected outcome here, not a special path.
TEST_P(WorkoutRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// Absent and null are different things: a missing "blocks" becomes [], while "blocks":null is
// refused; "perceived_effort" accepts both. Columns count from 1 and point at the last character
// consumed: in fractional_duration the number 45.5 fills columns 36 to 39, hence column 39. A
// missing field is reported at the closing brace, a duplicate at the end of the second key. In
// array_form_of_one_element the text says length 2 though one element is given, which fits blocks
// being filled with its default before duration_minutes is found absent. "hier" passes because
// workout_date is kept as text, not checked as a date.
const ReadCase kWorkoutCases[] = {
    {"null_is_no_workout", read_text<MaybeWorkout>, R"(null)", R"(ok:null)"},
    {"strength_session", read_text<MaybeWorkout>,
     R"({"exercises":[{"name":"Squat","sets":5,"reps":5,"weight_kg":100},{"name":"Développé couché","sets":3,"reps":8,"weight_kg":62.5,"notes":"dernière série dure"}],
        "duration_minutes":45,"perceived_effort":"hard","workout_date":"2025-03-01"})",
     R"(ok:{"exercises":[{"name":"Squat","sets":5,"reps":5,"weight_kg":100.0,"duration_seconds":null,"distance_meters":null,"height_meters":null,"calories":null,"notes":null},{"name":"Développé couché","sets":3,"reps":8,"weight_kg":62.5,"duration_seconds":null,"distance_meters":null,"height_meters":null,"calories":null,"notes":"dernière série dure"}],"blocks":[],"duration_minutes":45,"perceived_effort":"hard","workout_date":"2025-03-01"})"},
    {"circuit_with_blocks", read_text<MaybeWorkout>,
     R"({"exercises":[{"name":"Box jump","reps":30},{"name":"Row","distance_meters":1500}],
        "blocks":[{"label":"AMRAP","rounds":3,"items":[{"exercise":"Box jump","reps":10,"height_meters":0.6},{"exercise":"Row","distance_meters":500,"calories":25}]}]})",
     R"(ok:{"exercises":[{"name":"Box jump","sets":null,"reps":30,"weight_kg":null,"duration_seconds":null,"distance_meters":null,"height_meters":null,"calories":null,"notes":null},{"name":"Row","sets":null,"reps":null,"weight_kg":null,"duration_seconds":null,"distance_meters":1500.0,"height_meters":null,"calories":null,"notes":null}],"blocks":[{"label":"AMRAP","rounds":3,"items":[{"exercise":"Box jump","reps":10,"weight_kg":null,"duration_seconds":null,"distance_meters":null,"height_meters":0.6,"calories":null,"notes":null},{"exercise":"Row","reps":null,"weight_kg":null,"duration_seconds":null,"distance_meters":500.0,"height_meters":null,"calories":25,"notes":null}]}],"duration_minutes":null,"perceived_effort":null,"workout_date":null})"},
    {"empty_exercises", read_text<MaybeWorkout>, R"({"exercises":[]})",
     R"(ok:{"exercises":[],"blocks":[],"duration_minutes":null,"perceived_effort":null,"workout_date":null})"},
    {"exercises_missing_though_blocks_given", read_text<MaybeWorkout>, R"({"blocks":[]})",
     R"(err:missing field `exercises` at line 1 column 13)"},
    {"null_blocks", read_text<MaybeWorkout>, R"({"exercises":[],"blocks":null})",
     R"(err:invalid type: null, expected a sequence at line 1 column 29)"},
    {"effort_with_capital", read_text<MaybeWorkout>, R"({"exercises":[],"perceived_effort":"Hard"})",
     R"(err:unknown variant `Hard`, expected one of `easy`, `moderate`, `hard`, `max` at line 1 column 41)"},
    {"effort_null", read_text<MaybeWorkout>, R"({"exercises":[],"perceived_effort":null})",
     R"(ok:{"exercises":[],"blocks":[],"duration_minutes":null,"perceived_effort":null,"workout_date":null})"},
    {"effort_in_object_form", read_text<MaybeWorkout>, R"({"exercises":[],"perceived_effort":{"max":null}})",
     R"(ok:{"exercises":[],"blocks":[],"duration_minutes":null,"perceived_effort":"max","workout_date":null})"},
    {"fractional_duration", read_text<MaybeWorkout>, R"({"exercises":[],"duration_minutes":45.5})",
     R"(err:invalid type: floating point `45.5`, expected u32 at line 1 column 39)"},
    {"duration_as_text", read_text<MaybeWorkout>, R"({"exercises":[],"duration_minutes":"45"})",
     R"(err:invalid type: string "45", expected u32 at line 1 column 39)"},
    {"array_form_of_one_element", read_text<MaybeWorkout>, R"([[]])",
     R"(err:invalid length 2, expected struct WorkoutData with 5 elements at line 1 column 4)"},
    {"array_form_in_full", read_text<MaybeWorkout>, R"([[],[],30,"easy","hier"])",
     R"(ok:{"exercises":[],"blocks":[],"duration_minutes":30,"perceived_effort":"easy","workout_date":"hier"})"},
    {"unknown_keys_at_every_level", read_text<MaybeWorkout>,
     R"({"sport":"crossfit","exercises":[{"name":"Burpee","rpe":9}],"blocks":[{"items":[],"style":"emom"}]})",
     R"(ok:{"exercises":[{"name":"Burpee","sets":null,"reps":null,"weight_kg":null,"duration_seconds":null,"distance_meters":null,"height_meters":null,"calories":null,"notes":null}],"blocks":[{"label":null,"rounds":null,"items":[]}],"duration_minutes":null,"perceived_effort":null,"workout_date":null})"},
    {"duplicate_key", read_text<MaybeWorkout>, R"({"exercises":[],"exercises":[]})",
     R"(err:duplicate field `exercises` at line 1 column 27)"},
};
// ValuesIn makes one test per row, so a new row needs no other change. gtest wants the names
// unique within one instantiation and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Workouts, WorkoutRead, ::testing::ValuesIn(kWorkoutCases), json::testing::case_name);

// Counts are strict u32 values: 4294967295 is read and 4294967296, one more, is refused. Integers
// out of range give "invalid value", while 3.0 gives "invalid type" even though it is whole. The
// other direction is lenient: the integer 2000 for distance_meters is accepted and written back as
// 2000.0. The array form needs all nine positions, trailing nulls included, so eight elements fail
// although the ninth, notes, may be null.
const ReadCase kExerciseCases[] = {
    {"negative_reps", read_text<std::vector<ExerciseData>>, R"([{"name":"Pull-up","reps":-3}])",
     R"(err:invalid value: integer `-3`, expected u32 at line 1 column 28)"},
    {"reps_beyond_u32", read_text<std::vector<ExerciseData>>, R"([{"name":"Pull-up","reps":4294967296}])",
     R"(err:invalid value: integer `4294967296`, expected u32 at line 1 column 36)"},
    {"reps_at_u32_max", read_text<std::vector<ExerciseData>>, R"([{"name":"Pull-up","reps":4294967295}])",
     R"(ok:[{"name":"Pull-up","sets":null,"reps":4294967295,"weight_kg":null,"duration_seconds":null,"distance_meters":null,"height_meters":null,"calories":null,"notes":null}])"},
    {"whole_float_as_count", read_text<std::vector<ExerciseData>>, R"([{"name":"Pull-up","sets":3.0}])",
     R"(err:invalid type: floating point `3.0`, expected u32 at line 1 column 29)"},
    {"missing_name", read_text<std::vector<ExerciseData>>, R"([{"reps":10}])",
     R"(err:missing field `name` at line 1 column 12)"},
    {"array_form_in_full", read_text<std::vector<ExerciseData>>, R"([["Rameur",null,null,null,600,2000,null,150,"z2"]])",
     R"(ok:[{"name":"Rameur","sets":null,"reps":null,"weight_kg":null,"duration_seconds":600,"distance_meters":2000.0,"height_meters":null,"calories":150,"notes":"z2"}])"},
    {"array_form_of_eight", read_text<std::vector<ExerciseData>>, R"([["Rameur",null,null,null,600,2000,null,150]])",
     R"(err:invalid length 8, expected struct ExerciseData with 9 elements at line 1 column 44)"},
};
// The separate prefix keeps these tests apart from the workout ones, which is why
// array_form_in_full can appear in both tables.
INSTANTIATE_TEST_SUITE_P(Exercises, WorkoutRead, ::testing::ValuesIn(kExerciseCases), json::testing::case_name);

// An item is not an exercise: it names its movement under "exercise", has no sets, and so takes
// eight array positions instead of nine. An item with "name" and "sets" alone therefore fails for
// want of "exercise", and when "exercise" is present those two keys are dropped as unknown. A
// block must have "items", while its label and rounds may be missing and read as null. In the
// array form even those must be written out: ["EMOM",10] stops at length 2 because items is the
// third position.
const ReadCase kBlockCases[] = {
    {"block_without_items", read_text<std::vector<WorkoutBlock>>, R"([{"label":"EMOM","rounds":10}])",
     R"(err:missing field `items` at line 1 column 29)"},
    {"item_with_name_and_sets_only", read_text<std::vector<WorkoutBlock>>,
     R"([{"items":[{"name":"Thruster","sets":3,"reps":10}]}])",
     R"(err:missing field `exercise` at line 1 column 49)"},
    {"item_with_exercise_and_ignored_keys", read_text<std::vector<WorkoutBlock>>,
     R"([{"items":[{"exercise":"Thruster","name":"x","sets":3,"reps":10,"weight_kg":40}]}])",
     R"(ok:[{"label":null,"rounds":null,"items":[{"exercise":"Thruster","reps":10,"weight_kg":40.0,"duration_seconds":null,"distance_meters":null,"height_meters":null,"calories":null,"notes":null}]}])"},
    {"block_array_form_short", read_text<std::vector<WorkoutBlock>>, R"([["EMOM",10]])",
     R"(err:invalid length 2, expected struct WorkoutBlock with 3 elements at line 1 column 12)"},
    {"item_array_form_short", read_text<std::vector<WorkoutItem>>, R"([["Wall ball",20,9,null,null,null,null]])",
     R"(err:invalid length 7, expected struct WorkoutItem with 8 elements at line 1 column 39)"},
    {"negative_rounds", read_text<std::vector<WorkoutBlock>>, R"([{"rounds":-1,"items":[]}])",
     R"(err:invalid value: integer `-1`, expected u32 at line 1 column 13)"},
};
INSTANTIATE_TEST_SUITE_P(Blocks, WorkoutRead, ::testing::ValuesIn(kBlockCases), json::testing::case_name);

}  // namespace
}  // namespace orlix::ai
