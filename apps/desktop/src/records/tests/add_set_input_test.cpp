#include "records/add_set_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "orlix/json/testing/read_case.h"

namespace orlix::records {
namespace {

using json::testing::ReadCase;
using json::testing::read_text;
using json::testing::read_value;

class AddSetInputRead : public ::testing::TestWithParam<ReadCase> {};
TEST_P(AddSetInputRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

#define ABSENT_OPTIONALS                                                                                      \
  R"("block_index":null,"block_label":null,"round_number":null,"sequence_number":null,"reps":null,)" \
  R"("weight_kg":null,"rpe":null,"duration_seconds":null,"distance_meters":null,)"

// The command argument is read with the value reader: no positions in the texts.
const ReadCase kCases[] = {
    {"complete_with_required_only", read_value<AddSetInput>,
     R"({"session_id":1,"exercise_id":2,"set_number":1,"is_warmup":false})",
     R"(ok:{"session_id":1,"exercise_id":2,"set_number":1,)" ABSENT_OPTIONALS R"("is_warmup":false})"},
    {"every_field", read_value<AddSetInput>,
     R"({"session_id":1,"exercise_id":2,"set_number":3,"block_index":1,"block_label":"A","round_number":2,"sequence_number":1,
        "reps":10,"weight_kg":60,"rpe":7.5,"duration_seconds":30,"distance_meters":400.5,"is_warmup":true,"exercise_name":"x"})",
     R"(ok:{"session_id":1,"exercise_id":2,"set_number":3,"block_index":1,"block_label":"A","round_number":2,)"
     R"("sequence_number":1,"reps":10,"weight_kg":60.0,"rpe":7.5,"duration_seconds":30,"distance_meters":400.5,"is_warmup":true})"},
    {"null_weight_is_absent", read_value<AddSetInput>,
     R"({"session_id":1,"exercise_id":2,"set_number":1,"weight_kg":null,"is_warmup":false})",
     R"(ok:{"session_id":1,"exercise_id":2,"set_number":1,)" ABSENT_OPTIONALS R"("is_warmup":false})"},
    {"without_is_warmup", read_value<AddSetInput>, R"({"session_id":1,"exercise_id":2,"set_number":1})",
     "err:missing field `is_warmup`"},
    {"without_session_and_warmup_names_session", read_value<AddSetInput>, R"({"exercise_id":2,"set_number":1})",
     "err:missing field `session_id`"},
    {"set_number_with_fraction", read_value<AddSetInput>,
     R"({"session_id":1,"exercise_id":2,"set_number":1.0,"is_warmup":false})",
     "err:invalid type: floating point `1.0`, expected i32"},
    {"set_number_beyond_i32", read_value<AddSetInput>,
     R"({"session_id":1,"exercise_id":2,"set_number":3000000000,"is_warmup":false})",
     "err:invalid value: integer `3000000000`, expected i32"},
    {"session_beyond_i64", read_value<AddSetInput>,
     R"({"session_id":9223372036854775808,"exercise_id":2,"set_number":1,"is_warmup":false})",
     "err:invalid value: integer `9223372036854775808`, expected i64"},
    {"label_not_text", read_value<AddSetInput>,
     R"({"session_id":1,"exercise_id":2,"set_number":1,"block_label":5,"is_warmup":false})",
     "err:invalid type: integer `5`, expected a string"},
    {"array_of_thirteen", read_value<AddSetInput>, R"([1,2,1,null,null,null,null,8,null,null,null,null,true])",
     R"(ok:{"session_id":1,"exercise_id":2,"set_number":1,"block_index":null,"block_label":null,"round_number":null,)"
     R"("sequence_number":null,"reps":8,"weight_kg":null,"rpe":null,"duration_seconds":null,"distance_meters":null,"is_warmup":true})"},
    {"array_of_twelve", read_value<AddSetInput>, R"([1,2,1,null,null,null,null,8,null,null,null,null])",
     "err:invalid length 12, expected struct AddSetInput with 13 elements"},
    {"array_of_three", read_value<AddSetInput>, R"([1,2,1])",
     "err:invalid length 3, expected struct AddSetInput with 13 elements"},
    {"array_of_fourteen", read_value<AddSetInput>, R"([1,2,1,null,null,null,null,8,null,null,null,null,true,0])",
     "err:invalid length 14, expected fewer elements in array"},
    {"neither_object_nor_array", read_value<AddSetInput>, R"("set")",
     R"(err:invalid type: string "set", expected struct AddSetInput)"},
    {"same_key_twice_in_text", read_text<AddSetInput>, R"({"reps":1,"reps":2})",
     "err:duplicate field `reps` at line 1 column 16"},
    {"list_for_add_sets", read_value<std::vector<AddSetInput>>,
     R"([{"session_id":1,"exercise_id":2,"set_number":1,"is_warmup":false},{"session_id":1,"exercise_id":2,"set_number":2}])",
     "err:missing field `is_warmup`"},
};
INSTANTIATE_TEST_SUITE_P(Inputs, AddSetInputRead, ::testing::ValuesIn(kCases), json::testing::case_name);

}  // namespace
}  // namespace orlix::records
