#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "records/id_list.h"
#include "records/list_item_orders.h"
#include "workouts/workout_editor_input.h"

namespace orlix::commands {
namespace {

// "ok:" and the lists written back as compact JSON, or "err:" and the reading failure's text.
template <class T>
std::string render(const Result<T>& r) {
  if (r) return "ok:" + json::to_text(*r);
  return "err:" + r.error().json_error()->to_string();
}

std::string exercises(std::string_view input) {
  return render(workouts::WorkoutEditorExerciseInput::vec_from_value(json::Value::parse(input)));
}
std::string blocks(std::string_view input) {
  return render(workouts::WorkoutEditorBlockInput::vec_from_value(json::Value::parse(input)));
}
std::string orders(std::string_view input) { return render(records::reorder_pairs_from_value(json::Value::parse(input))); }
std::string ids(std::string_view input) { return render(records::vec_i64_from_value(json::Value::parse(input))); }

struct InputCase {
  const char* name;
  std::string (*read)(std::string_view input);
  std::string_view input;
  std::string_view expect;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name << " " << c.input; }

class CommandInputRead : public ::testing::TestWithParam<InputCase> {};
TEST_P(CommandInputRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

const InputCase kWorkoutEditorCases[] = {
    {"editor_rows", exercises,
     R"([{"name":"Développé couché","sets":4,"reps":8,"weight_kg":72.5,"notes":"pause en bas"},
         {"name":"Rameur","duration_seconds":600,"distance_meters":2000,"calories":140},{"name":"Box jump","height_meters":0.6}])",
     R"(ok:[{"name":"Développé couché","sets":4,"reps":8,"weight_kg":72.5,"duration_seconds":null,"distance_meters":null,"height_meters":null,"calories":null,"notes":"pause en bas"},{"name":"Rameur","sets":null,"reps":null,"weight_kg":null,"duration_seconds":600,"distance_meters":2000.0,"height_meters":null,"calories":140,"notes":null},{"name":"Box jump","sets":null,"reps":null,"weight_kg":null,"duration_seconds":null,"distance_meters":null,"height_meters":0.6,"calories":null,"notes":null}])"},
    {"name_only", exercises, R"([{"name":""}])",
     R"(ok:[{"name":"","sets":null,"reps":null,"weight_kg":null,"duration_seconds":null,"distance_meters":null,"height_meters":null,"calories":null,"notes":null}])"},
    {"name_null", exercises, R"([{"name":null}])", "err:invalid type: null, expected a string"},
    {"sets_with_fraction", exercises, R"([{"name":"a","sets":3.0}])", "err:invalid type: floating point `3.0`, expected u32"},
    {"sets_negative", exercises, R"([{"name":"a","sets":-1}])", "err:invalid value: integer `-1`, expected u32"},
    {"whole_weight", exercises, R"([{"name":"a","weight_kg":80}])",
     R"(ok:[{"name":"a","sets":null,"reps":null,"weight_kg":80.0,"duration_seconds":null,"distance_meters":null,"height_meters":null,"calories":null,"notes":null}])"},
    {"camel_case_key_is_unknown", exercises, R"([{"name":"a","weightKg":80}])",
     R"(ok:[{"name":"a","sets":null,"reps":null,"weight_kg":null,"duration_seconds":null,"distance_meters":null,"height_meters":null,"calories":null,"notes":null}])"},
    {"list_as_object", exercises, R"({"name":"a"})", "err:invalid type: map, expected a sequence"},
    {"array_form_in_full", exercises, R"([["Squat",5,5,100,null,null,null,null,null]])",
     R"(ok:[{"name":"Squat","sets":5,"reps":5,"weight_kg":100.0,"duration_seconds":null,"distance_meters":null,"height_meters":null,"calories":null,"notes":null}])"},
    {"array_form_short_of_optionals", exercises, R"([["Squat",5,5,100]])",
     "err:invalid length 4, expected struct WorkoutEditorExerciseInput with 9 elements"},
    {"array_form_too_long", exercises, R"([["Squat",5,5,100,null,null,null,null,null,1]])",
     "err:invalid length 10, expected fewer elements in array"},
    {"circuit_block", blocks,
     R"([{"label":"Circuit A","rounds":3,"items":[{"name":"Burpees","reps":10},{"name":"Air squat","reps":20}]}])",
     R"(ok:[{"label":"Circuit A","rounds":3,"items":[{"name":"Burpees","sets":null,"reps":10,"weight_kg":null,"duration_seconds":null,"distance_meters":null,"height_meters":null,"calories":null,"notes":null},{"name":"Air squat","sets":null,"reps":20,"weight_kg":null,"duration_seconds":null,"distance_meters":null,"height_meters":null,"calories":null,"notes":null}]}])"},
    {"unlabelled_empty_block", blocks, R"([{"label":null,"rounds":3,"items":[]}])",
     R"(ok:[{"label":null,"rounds":3,"items":[]}])"},
    {"block_without_rounds", blocks, R"([{"items":[]}])", "err:missing field `rounds`"},
    {"empty_block", blocks, R"([{}])", "err:missing field `rounds`"},
    {"block_without_items", blocks, R"([{"rounds":2}])", "err:missing field `items`"},
    {"rounds_null", blocks, R"([{"rounds":null,"items":[]}])", "err:invalid type: null, expected u32"},
    {"bad_exercise_fails_the_blocks", blocks, R"([{"rounds":1,"items":[{"name":"a","calories":"12"}]}])",
     R"(err:invalid type: string "12", expected u32)"},
    {"no_blocks", blocks, "[]", "ok:[]"},
};
INSTANTIATE_TEST_SUITE_P(WorkoutEditor, CommandInputRead, ::testing::ValuesIn(kWorkoutEditorCases),
                         [](const auto& info) { return std::string(info.param.name); });

const InputCase kListCases[] = {
    {"pairs_in_order", orders, "[[12, 0], [7, 1]]", "ok:[[12,0],[7,1]]"},
    {"negative_pair", orders, "[[-3, -1]]", "ok:[[-3,-1]]"},
    {"duplicates_kept", orders, "[[12,0],[12,0]]", "ok:[[12,0],[12,0]]"},
    {"three_elements", orders, "[[12, 0, 5]]", "err:invalid length 3, expected fewer elements in array"},
    {"one_element", orders, "[[12]]", "err:invalid length 1, expected a tuple of size 2"},
    {"no_element", orders, "[[]]", "err:invalid length 0, expected a tuple of size 2"},
    {"pair_as_object", orders, R"([{"id":12,"position":0}])", "err:invalid type: map, expected a tuple of size 2"},
    {"position_above_i32", orders, "[[12, 2147483648]]", "err:invalid value: integer `2147483648`, expected i32"},
    {"position_with_fraction", orders, "[[12, 1.5]]", "err:invalid type: floating point `1.5`, expected i32"},
    {"id_above_i64", orders, "[[9223372036854775808, 0]]", "err:invalid value: integer `9223372036854775808`, expected i64"},
    {"orders_as_object", orders, "{}", "err:invalid type: map, expected a sequence"},
    {"ids_with_duplicates_and_negatives", ids, "[5, 5, -2]", "ok:[5,5,-2]"},
    {"id_with_fraction", ids, "[1, 2.5]", "err:invalid type: floating point `2.5`, expected i64"},
    {"id_as_text", ids, R"(["7"])", R"(err:invalid type: string "7", expected i64)"},
    {"no_ids", ids, "[]", "ok:[]"},
    {"ids_null", ids, "null", "err:invalid type: null, expected a sequence"},
};
INSTANTIATE_TEST_SUITE_P(Lists, CommandInputRead, ::testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orlix::commands
