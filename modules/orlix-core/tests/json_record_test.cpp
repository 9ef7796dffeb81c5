/*
 * Runs tables of JSON input through the text reader and the value reader and compares each outcome
 * as one string: ok: with the record written back, or err: with the failure text. A row picks its
 * reader and record type through a function pointer such as text<Tag> or value<Tag>, and one
 * parameterized test body serves the tables. Because a successful read is compared after writing,
 * those rows also check the writer's member order, nulls and number format. Separate tests look at
 * the C++ values directly, at enumeration name lookup, at the writer alone and at a round trip
 * from record to text and back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "json_test_records.h"
#include "orlix/json/convert.h"

namespace orlix::json_test {
namespace {

using namespace std::chrono_literals;

// The fixture holds no state, so rows cannot affect each other through it. GoogleTest puts the
// instantiation prefix before the suite name, as in Text/JsonRecords, which keeps these tests
// apart from the plain TEST cases below that also use the name JsonRecords.
class JsonRecords : public ::testing::TestWithParam<ReadCase> {};
// Whole strings are compared, so a changed word, quote, line or column in a failure text fails a
// row just as a wrong field value does. A new row needs no new test body.
TEST_P(JsonRecords, ReadAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// Array form goes by declared order: in ["a","person",0.5] the second element has to be the f32,
// and the failure stands at column 13, where that string ends. An optional field must still be
// present in an array, while a defaulted one may be left off the end. The length in a short
// array's failure is the index of the first field that cannot be filled, not the number of
// elements given. For Recap, ["t"] and ["t",[]] both report 3, since topics and decisions at
// indexes 1 and 2 have defaults and summary at index 3 has none.
const ReadCase kRecordCases[] = {
    {"object_form", text<Tag>, R"({"name":"a","confidence":0.5,"category":"topic"})",
     R"(ok:{"name":"a","confidence":0.5,"category":"topic","aliases":[]})"},
    {"optional_null_is_absent", text<Tag>, R"({"name":"a","confidence":null,"category":"topic","aliases":["x"]})",
     R"(ok:{"name":"a","confidence":null,"category":"topic","aliases":["x"]})"},
    {"array_form_in_declared_order", text<Tag>, R"(["a",0.5,"person"])",
     R"(ok:{"name":"a","confidence":0.5,"category":"person","aliases":[]})"},
    {"array_form_out_of_order", text<Tag>, R"(["a","person",0.5])",
     R"(err:invalid type: string "person", expected f32 at line 1 column 13)"},
    {"array_form_short_of_a_required_field", text<Tag>, R"(["a",0.5])",
     R"(err:invalid length 2, expected struct Tag with 4 elements at line 1 column 9)"},
    {"array_form_short_of_an_optional_field", text<Tag>, R"(["a"])",
     R"(err:invalid length 1, expected struct Tag with 4 elements at line 1 column 5)"},
    {"array_form_with_every_field", text<Tag>, R"(["a",null,"custom",["b"]])",
     R"(ok:{"name":"a","confidence":null,"category":"custom","aliases":["b"]})"},
    {"array_form_too_long", text<Tag>, R"(["a",null,"custom",["b"],1])",
     R"(err:trailing characters at line 1 column 26)"},
    {"array_form_too_long_by_a_comma", text<Tag>, R"(["a",null,"custom",["b"],])",
     R"(err:trailing comma at line 1 column 26)"},
    {"missing_fields_in_declared_order", text<Tag>, R"({})",
     R"(err:missing field `name` at line 1 column 2)"},
    {"missing_field_after_others", text<Tag>, "{\n \"name\": \"a\"\n}\n",
     R"(err:missing field `category` at line 3 column 1)"},
    {"defaulted_list_refuses_null", text<Tag>, R"({"name":"a","category":"topic","aliases":null})",
     R"(err:invalid type: null, expected a sequence at line 1 column 45)"},
    {"list_element_of_wrong_type", text<Tag>, R"({"name":"a","category":"topic","aliases":[1]})",
     R"(err:invalid type: integer `1`, expected a string at line 1 column 43)"},
    {"list_of_wrong_type", text<Tag>, R"({"name":"a","category":"topic","aliases":"x"})",
     R"(err:invalid type: string "x", expected a sequence at line 1 column 44)"},
    {"unknown_key_with_nested_value_is_skipped", text<Tag>, R"({"name":"a","category":"topic","x":{"y":[1,2,{"z":null}]}})",
     R"(ok:{"name":"a","confidence":null,"category":"topic","aliases":[]})"},
    {"key_in_other_letter_case_is_unknown", text<Named>, R"({"Name":"x"})",
     R"(err:missing field `name` at line 1 column 12)"},
    {"duplicate_key_with_equal_values", text<Named>, R"({"name":"x","name":"x"})",
     R"(err:duplicate field `name` at line 1 column 18)"},
    {"duplicate_key_placed_at_the_key", text<Named>, R"({"name":"x" , "name" : "y"})",
     R"(err:duplicate field `name` at line 1 column 21)"},
    {"number_is_not_text", text<Tag>, R"({"name":"a","category":"topic","confidence":"0.5"})",
     R"(err:invalid type: string "0.5", expected f32 at line 1 column 49)"},
    {"record_from_null", text<Named>, R"(null)",
     R"(err:invalid type: null, expected struct Named at line 1 column 4)"},
    {"record_from_text", text<Named>, R"("x")",
     R"(err:invalid type: string "x", expected struct Named at line 1 column 3)"},
    {"optional_fields_hold_their_place", text<Item>, R"(["t",null,"low",null])",
     R"(ok:{"text":"t","due_date":null,"priority":"low","assignee":null})"},
    {"optional_fields_cannot_be_left_out", text<Item>, R"(["t",null,"low"])",
     R"(err:invalid length 3, expected struct Item with 4 elements at line 1 column 16)"},
    {"other_key_style_is_unknown", text<Item>, R"({"text":"t","dueDate":"x","priority":"high"})",
     R"(ok:{"text":"t","due_date":null,"priority":"high","assignee":null})"},
    {"all_defaulted_from_empty_object", text<Usage>, R"({})",
     R"(ok:{"prompt":0,"total":0,"mode":"auto","limit":10})"},
    {"all_defaulted_from_empty_array", text<Usage>, R"([])",
     R"(ok:{"prompt":0,"total":0,"mode":"auto","limit":10})"},
    {"defaults_fill_a_short_array", text<Usage>, R"([1])",
     R"(ok:{"prompt":1,"total":0,"mode":"auto","limit":10})"},
    {"defaulted_field_refuses_null", text<Usage>, R"({"limit":null})",
     R"(err:invalid type: null, expected u32 at line 1 column 13)"},
    {"count_passes_defaulted_fields", text<Recap>, R"(["t"])",
     R"(err:invalid length 3, expected struct Recap with 4 elements at line 1 column 5)"},
    {"count_passes_two_defaulted_fields", text<Recap>, R"(["t",[]])",
     R"(err:invalid length 3, expected struct Recap with 4 elements at line 1 column 8)"},
    {"nested_record_fails_the_document", text<Recap>, R"({"title":"t","summary":"s","topics":[{"title":"a"}]})",
     R"(err:missing field `status` at line 1 column 50)"},
    {"nested_records_in_both_forms", text<Recap>, R"({"summary":"s","title":"t","topics":[{"title":"a","status":"open"},["b","decided",["x"],"o"]]})",
     R"(ok:{"title":"t","topics":[{"title":"a","status":"open","outcomes":[],"owner":null},{"title":"b","status":"decided","outcomes":["x"],"owner":"o"}],"decisions":[],"summary":"s"})"},
    {"thirteen_fields_from_three", text<AddSetInput>, R"([1,"bench",3])",
     R"(err:invalid length 3, expected struct AddSetInput with 13 elements at line 1 column 13)"},
    {"thirteen_fields_in_full", text<AddSetInput>, R"([1,"bench",3,null,null,"kg",null,true,false,null,null,null,null])",
     R"(ok:{"workout_id":1,"exercise":"bench","set_number":3,"reps":null,"weight":null,"unit":"kg","rpe":null,"is_warmup":true,"is_drop":false,"rest_seconds":null,"notes":null,"tempo":null,"side":null})"},
    {"second_key_is_read", text<Exercise>, R"({"catalogKey":"k","name":"n","isCustom":false})",
     R"(ok:{"catalogId":"k","name":"n","isCustom":false})"},
    {"both_keys_are_a_duplicate", text<Exercise>, R"({"catalogId":"k","catalogKey":"k","name":"n","isCustom":false})",
     R"(err:duplicate field `catalogId` at line 1 column 29)"},
    {"second_key_then_first_is_a_duplicate", text<Exercise>, R"({"catalogKey":"k","catalogId":"j","name":"n","isCustom":false})",
     R"(err:duplicate field `catalogId` at line 1 column 29)"},
    {"unknown_key_refused", text<Strict>, R"({"id":1,"label":"a","extra":1})",
     R"(err:unknown field `extra`, expected one of `id`, `label`, `note` at line 1 column 27)"},
    {"unknown_key_refused_before_missing_ones", text<Strict>, R"({"extra":1})",
     R"(err:unknown field `extra`, expected one of `id`, `label`, `note` at line 1 column 8)"},
    {"unknown_key_placed_after_whitespace", text<Strict>, "{\n\"id\":1,\n\"label\":\"a\",\n\"extra\"\n:1}",
     R"(err:unknown field `extra`, expected one of `id`, `label`, `note` at line 5 column 0)"},
    {"unknown_key_with_two_names", text<StrictPair>, R"({"id":1,"label":"a","extra":1})",
     R"(err:unknown field `extra`, expected `id` or `label` at line 1 column 27)"},
    {"any_value_accepts_null", text<Blob>, R"({"data":null})",
     R"(ok:{"data":null,"extra":null})"},
    {"any_value_is_still_required", text<Blob>, R"({})",
     R"(err:missing field `data` at line 1 column 2)"},
    {"any_value_kept_whole", text<Blob>, R"({"data":{"b":1,"a":[1,-2,3.5,"x",true,null]},"extra":{"k":{}}})",
     R"(ok:{"data":{"a":[1,-2,3.5,"x",true,null],"b":1},"extra":{"k":{}}})"},
    {"any_value_must_be_well_formed", text<Blob>, R"({"data":[1,})",
     R"(err:expected value at line 1 column 12)"},
    {"list_of_records_mixing_forms", text<std::vector<Tag>>, R"([{"name":"a","category":"topic"},["b",1,"person"]])",
     R"(ok:[{"name":"a","confidence":null,"category":"topic","aliases":[]},{"name":"b","confidence":1.0,"category":"person","aliases":[]}])"},
    {"one_bad_element_fails_the_list", text<std::vector<Tag>>, R"([{"name":"a","category":"topic"},{"name":"b"}])",
     R"(err:missing field `category` at line 1 column 45)"},
    {"empty_list", text<std::vector<Tag>>, R"([])",
     R"(ok:[])"},
    {"list_refuses_null", text<std::vector<Tag>>, R"(null)",
     R"(err:invalid type: null, expected a sequence at line 1 column 4)"},
};
INSTANTIATE_TEST_SUITE_P(Text, JsonRecords, ::testing::ValuesIn(kRecordCases), case_name);

// An enumeration is read from a bare name, or from an object with that name as its single key and
// null as the value; {"topic":1} therefore fails with expected unit. A second key fails at the
// last character before the comma, spaces included: column 36 without a space, 37 with one. An
// unknown name in the object form is placed at its closing quote even when a space follows, unlike
// a refused record key.
const ReadCase kEnumCases[] = {
    {"name", text<Priority>, R"("high")",
     R"(ok:"high")"},
    {"name_with_whitespace", text<Priority>, R"(  "low"  )",
     R"(ok:"low")"},
    {"name_in_other_letter_case", text<Priority>, R"("HIGH")",
     R"(err:unknown variant `HIGH`, expected one of `high`, `medium`, `low` at line 1 column 6)"},
    {"unknown_name_lists_three", text<Priority>, R"("x")",
     R"(err:unknown variant `x`, expected one of `high`, `medium`, `low` at line 1 column 3)"},
    {"unknown_name_lists_two", text<Answer>, R"("maybe")",
     R"(err:unknown variant `maybe`, expected `yes` or `no` at line 1 column 7)"},
    {"unknown_name_lists_one", text<Solo>, R"("two")",
     R"(err:unknown variant `two`, expected `only` at line 1 column 5)"},
    {"object_form", text<Priority>, R"({"low":null})",
     R"(ok:"low")"},
    {"object_form_with_value", text<Tag>, R"({"name":"a","category":{"topic":1}})",
     R"(err:invalid type: integer `1`, expected unit at line 1 column 33)"},
    {"object_form_without_key", text<Tag>, R"({"name":"a","category":{}})",
     R"(err:expected value at line 1 column 25)"},
    {"object_form_with_second_key", text<Tag>, R"({"name":"a","category":{"topic":null,"b":1}})",
     R"(err:expected value at line 1 column 36)"},
    {"object_form_with_second_key_after_space", text<Tag>, R"({"name":"a","category":{"topic":null , "b":1}})",
     R"(err:expected value at line 1 column 37)"},
    {"object_form_missing_colon", text<Tag>, R"({"name":"a","category":{"topic" null}})",
     R"(err:expected `:` at line 1 column 33)"},
    {"object_form_numeric_key", text<Tag>, R"({"name":"a","category":{5:null}})",
     R"(err:invalid type: integer `5`, expected variant identifier at line 1 column 25)"},
    {"object_form_unknown_name", text<Tag>, R"({"name":"a","category":{ "nope" :null}})",
     R"(err:unknown variant `nope`, expected one of `topic`, `project`, `person`, `location`, `custom` at line 1 column 31)"},
    {"object_form_unclosed", text<Tag>, R"({"name":"a","category":{"topic":null)",
     R"(err:EOF while parsing an object at line 1 column 36)"},
    {"number_is_not_a_name", text<Tag>, R"({"name":"a","category":5})",
     R"(err:expected value at line 1 column 24)"},
    {"null_is_not_a_name", text<Tag>, R"({"name":"a","category":null})",
     R"(err:expected value at line 1 column 24)"},
    {"list_is_not_a_name", text<Tag>, R"({"name":"a","category":["topic"]})",
     R"(err:expected value at line 1 column 24)"},
    {"optional_enumeration_null", text<std::optional<Priority>>, R"(null)",
     R"(ok:null)"},
    {"optional_enumeration_unknown", text<std::optional<Priority>>, R"("nope")",
     R"(err:unknown variant `nope`, expected one of `high`, `medium`, `low` at line 1 column 6)"},
    {"catch_all_takes_unknown_names", text<Topic>, R"({"title":"a","status":"whatever"})",
     R"(ok:{"title":"a","status":"information","outcomes":[],"owner":null})"},
    {"catch_all_takes_other_letter_case", text<Topic>, R"({"title":"a","status":"DECIDED"})",
     R"(ok:{"title":"a","status":"information","outcomes":[],"owner":null})"},
    {"catch_all_in_object_form", text<Topic>, R"({"title":"a","status":{"whatever":null}})",
     R"(ok:{"title":"a","status":"information","outcomes":[],"owner":null})"},
    {"catch_all_object_form_needs_null", text<Topic>, R"({"title":"a","status":{"whatever":1}})",
     R"(err:invalid type: integer `1`, expected unit at line 1 column 35)"},
    {"catch_all_still_needs_a_name", text<Topic>, R"({"title":"a","status":5})",
     R"(err:expected value at line 1 column 23)"},
};
// The catch-all rows use Topic, whose status turns an unlisted name into information. Matching is
// case-sensitive, so DECIDED ends there too and is not read as decided. The fallback covers names
// only: the number 5, or an object value other than null, still fails. The wording of the unknown
// variant text depends on how many names exist; Priority, Answer and Solo cover three, two and
// one.
INSTANTIATE_TEST_SUITE_P(Enumerations, JsonRecords, ::testing::ValuesIn(kEnumCases), case_name);

// A choice is an object whose one key selects the alternative and whose value is that
// alternative's record, in object or array form. A known name on its own fails because it brings
// no record, and at the top level that failure carries no position. Inside a list it gets one only
// after the list has moved past the comma and the whitespace behind it: in [ "applied" , 1] column
// 14 is the space before the 1. A second key is refused at column 39, the end of the first record,
// before its name is looked at.
const ReadCase kChoiceCases[] = {
    {"object_form", text<PushItemResult>, R"({"applied":{"object_id":"x","cursor":5}})",
     R"(ok:{"applied":{"object_id":"x","cursor":5}})"},
    {"array_form", text<PushItemResult>, R"({"conflict":["o1",7,12]})",
     R"(ok:{"conflict":{"object_id":"o1","server_revision":7,"cursor":12}})"},
    {"array_form_too_short", text<PushItemResult>, R"({"conflict":["o1",7]})",
     R"(err:invalid length 2, expected struct variant PushItemResult::Conflict with 3 elements at line 1 column 20)"},
    {"bare_known_name", text<PushItemResult>, R"("applied")",
     R"(err:invalid type: unit variant, expected struct variant)"},
    {"bare_known_name_in_a_list", text<std::vector<PushItemResult>>, R"([ "applied" , 1])",
     R"(err:invalid type: unit variant, expected struct variant at line 1 column 14)"},
    {"bare_unknown_name", text<PushItemResult>, R"("accepted")",
     R"(err:unknown variant `accepted`, expected one of `applied`, `already_applied`, `conflict` at line 1 column 10)"},
    {"unknown_key", text<PushItemResult>, R"({"nope":{}})",
     R"(err:unknown variant `nope`, expected one of `applied`, `already_applied`, `conflict` at line 1 column 7)"},
    {"null_record", text<PushItemResult>, R"({"already_applied":null})",
     R"(err:invalid type: null, expected struct variant PushItemResult::AlreadyApplied at line 1 column 23)"},
    {"number_record", text<PushItemResult>, R"({"applied":5})",
     R"(err:invalid type: integer `5`, expected struct variant PushItemResult::Applied at line 1 column 12)"},
    {"second_key", text<PushItemResult>, R"({"applied":{"object_id":"x","cursor":5},"cursor":6})",
     R"(err:expected value at line 1 column 39)"},
    {"missing_field_of_the_choice", text<PushItemResult>, R"({"applied":{"object_id":"x"}})",
     R"(err:missing field `cursor` at line 1 column 28)"},
    {"neither_name_nor_object", text<PushItemResult>, R"(5)",
     R"(err:expected value at line 1 column 1)"},
    {"list", text<std::vector<PushItemResult>>, R"([{"applied":{"object_id":"x","cursor":5}},{"conflict":{"object_id":"y","server_revision":1,"cursor":2}}])",
     R"(ok:[{"applied":{"object_id":"x","cursor":5}},{"conflict":{"object_id":"y","server_revision":1,"cursor":2}}])"},
};
// A wrong record value is reported against the chosen alternative, not the choice as a whole: null
// under already_applied names PushItemResult::AlreadyApplied. That wording comes from the
// expecting text in the alternative's Record.
INSTANTIATE_TEST_SUITE_P(Choices, JsonRecords, ::testing::ValuesIn(kChoiceCases), case_name);

// The history field has its own reader, which uses the wording "at most 2 bounded test turns" both
// for a list that is too long and for a value that is no list. It accepts null, unlike the
// defaulted fields aliases and limit above. With three turns the failure stands at column 114, the
// closing bracket after the space, while a map is refused before its brace is consumed, at column
// 26.
const ReadCase kBoundedListCases[] = {
    {"absent", text<Ask>, R"({"question":"q"})",
     R"(ok:{"question":"q","history":null})"},
    {"null", text<Ask>, R"({"question":"q","history":null})",
     R"(ok:{"question":"q","history":null})"},
    {"at_the_bound", text<Ask>, R"({"question":"q","history":[{"role":"user","text":"a"},{"role":"assistant","text":"b"}]})",
     R"(ok:{"question":"q","history":[{"role":"user","text":"a"},{"role":"assistant","text":"b"}]})"},
    {"one_past_the_bound", text<Ask>, R"({"question":"q","history":[{"role":"user","text":"a"},{"role":"assistant","text":"b"},{"role":"user","text":"c"} ] })",
     R"(err:invalid length 3, expected at most 2 bounded test turns at line 1 column 114)"},
    {"not_a_list", text<Ask>, R"({"question":"q","history":{}})",
     R"(err:invalid type: map, expected at most 2 bounded test turns at line 1 column 26)"},
};
// The bound is inclusive: two turns are read and the third makes the list fail.
INSTANTIATE_TEST_SUITE_P(BoundedList, JsonRecords, ::testing::ValuesIn(kBoundedListCases), case_name);

// The value reader: same rules, no positions, and its own texts where a parsed value differs from text.
const ReadCase kValueReaderCases[] = {
    {"object_form", value<Tag>, R"({"name":"a","confidence":0.5,"category":"topic"})",
     R"(ok:{"name":"a","confidence":0.5,"category":"topic","aliases":[]})"},
    {"array_form", value<Tag>, R"(["a",0.5,"person"])",
     R"(ok:{"name":"a","confidence":0.5,"category":"person","aliases":[]})"},
    {"array_form_too_short", value<Tag>, R"(["a",0.5])",
     R"(err:invalid length 2, expected struct Tag with 4 elements)"},
    {"array_form_too_long", value<Tag>, R"(["a",null,"custom",["b"],1])",
     R"(err:invalid length 5, expected fewer elements in array)"},
    {"missing_field", value<Tag>, R"({"name":"a"})",
     R"(err:missing field `category`)"},
    {"wrong_type_has_no_position", value<Named>, R"({"name":5})",
     R"(err:invalid type: integer `5`, expected a string)"},
    {"unknown_key_skipped", value<Tag>, R"({"name":"a","category":"topic","x":{"y":[1]}})",
     R"(ok:{"name":"a","confidence":null,"category":"topic","aliases":[]})"},
    {"integer_out_of_range", value<Holder<std::int32_t>>, R"({"v":2147483648})",
     R"(err:invalid value: integer `2147483648`, expected i32)"},
    {"whole_float_into_integer", value<Holder<std::uint32_t>>, R"({"v":1.0})",
     R"(err:invalid type: floating point `1.0`, expected u32)"},
    {"negative_into_unsigned", value<Holder<std::uint32_t>>, R"({"v":-1})",
     R"(err:invalid value: integer `-1`, expected u32)"},
    {"enumeration_object_form", value<Priority>, R"({"low":null})",
     R"(ok:"low")"},
    {"enumeration_object_form_without_key", value<Priority>, R"({})",
     R"(err:invalid value: map, expected map with a single key)"},
    {"enumeration_object_form_with_two_keys", value<Tag>, R"({"name":"a","category":{"topic":null,"person":null}})",
     R"(err:invalid value: map, expected map with a single key)"},
    {"enumeration_from_number", value<Priority>, R"(5)",
     R"(err:invalid type: integer `5`, expected string or map)"},
    {"enumeration_unknown", value<Priority>, R"("x")",
     R"(err:unknown variant `x`, expected one of `high`, `medium`, `low`)"},
    {"catch_all", value<Topic>, R"({"title":"a","status":"whatever"})",
     R"(ok:{"title":"a","status":"information","outcomes":[],"owner":null})"},
    {"choice_object_form", value<PushItemResult>, R"({"applied":{"object_id":"x","cursor":5}})",
     R"(ok:{"applied":{"object_id":"x","cursor":5}})"},
    {"choice_array_form_refused", value<PushItemResult>, R"({"conflict":["o1",7,12]})",
     R"(err:invalid type: sequence, expected struct variant)"},
    {"choice_null_record", value<PushItemResult>, R"({"already_applied":null})",
     R"(err:invalid type: null, expected struct variant)"},
    {"choice_bare_name", value<PushItemResult>, R"("applied")",
     R"(err:invalid type: unit variant, expected struct variant)"},
    {"unknown_key_refused", value<Strict>, R"({"id":1,"label":"a","extra":1})",
     R"(err:unknown field `extra`, expected one of `id`, `label`, `note`)"},
    {"second_key_is_read", value<Exercise>, R"({"catalogKey":"k","name":"n","isCustom":false})",
     R"(ok:{"catalogId":"k","name":"n","isCustom":false})"},
    {"both_keys_are_a_duplicate", value<Exercise>, R"({"catalogId":"k","catalogKey":"k","name":"n","isCustom":false})",
     R"(err:duplicate field `catalogId`)"},
    {"bounded_list_one_past", value<Ask>, R"({"question":"q","history":[{"role":"user","text":"a"},{"role":"assistant","text":"b"},{"role":"user","text":"c"}]})",
     R"(err:invalid length 3, expected at most 2 bounded test turns)"},
    {"thirteen_fields_from_three", value<AddSetInput>, R"([1,"bench",3])",
     R"(err:invalid length 3, expected struct AddSetInput with 13 elements)"},
    {"count_passes_defaulted_fields", value<Recap>, R"(["t"])",
     R"(err:invalid length 3, expected struct Recap with 4 elements)"},
    {"any_value", value<Blob>, R"({"data":{"b":1,"a":[1,-2,3.5]},"extra":null})",
     R"(ok:{"data":{"a":[1,-2,3.5],"b":1},"extra":null})"},
};
// A surplus element shows up as a count here, length 5 against Tag's four fields, where the text
// reader stops at the fifth element with trailing characters. A choice takes its record in object
// form only, so ["o1",7,12] is refused although the text reader accepts it. Integers are checked
// against the width of the field: 2147483648 is one above the i32 maximum. A floating point 1.0 is
// not taken as an integer even though it is whole. Keys inside a kept json::Value come out sorted,
// which is why a is written before b.
INSTANTIATE_TEST_SUITE_P(ValueReader, JsonRecords, ::testing::ValuesIn(kValueReaderCases), case_name);

// With object_only set, text refuses an array before consuming any of it, hence column 0. The
// first row gives ciphertext before nonce and gets nonce first, because writing follows the
// declared order and not that of the input.
const ReadCase kObjectOnlyCases[] = {
    {"object_form", text<Envelope>, R"({"ciphertext":"c","nonce":"n"})", R"(ok:{"nonce":"n","ciphertext":"c"})"},
    {"array_form_refused", text<Envelope>, R"(["n","c"])",
     "err:invalid type: sequence, expected struct Envelope at line 1 column 0"},
    {"duplicate", text<Envelope>, R"({"nonce":"n","nonce":"n","ciphertext":"c"})",
     "err:duplicate field `nonce` at line 1 column 20"},
    {"array_form_refused_by_value", value<Envelope>, R"(["n","c"])",
     "err:invalid type: sequence, expected struct Envelope"},
};
INSTANTIATE_TEST_SUITE_P(ObjectOnly, JsonRecords, ::testing::ValuesIn(kObjectOnlyCases), case_name);

// Dates and times go through the shared RFC 3339 parser; its reason becomes the failure, at the string.
const ReadCase kDateTimeCases[] = {
    {"utc", text<Stamped>, R"({"at":"2025-03-01T08:30:00Z","ratio":1,"weight":2,"level":3})",
     R"(ok:{"at":"2025-03-01T08:30:00Z","day":null,"clock":null,"ratio":1.0,"weight":2.0,"level":3})"},
    {"offset_kept_in_utc", text<Stamped>, R"({"at":"2025-03-01T09:30:00.120+01:00","ratio":1,"weight":2,"level":3})",
     R"(ok:{"at":"2025-03-01T08:30:00.120Z","day":null,"clock":null,"ratio":1.0,"weight":2.0,"level":3})"},
    {"date_and_time", text<Stamped>,
     R"({"at":"2025-03-01T08:30:00Z","day":"2025-02-28","clock":"09:05:00.250","ratio":0.5,"weight":0.1,"level":255})",
     R"(ok:{"at":"2025-03-01T08:30:00Z","day":"2025-02-28","clock":"09:05:00.250","ratio":0.5,"weight":0.1,"level":255})"},
    {"timestamp_from_number", text<Stamped>, R"({"at":5})",
     "err:invalid type: integer `5`, expected an RFC 3339 formatted date and time string at line 1 column 7"},
    {"timestamp_unparsable", text<Stamped>, R"({"at":"nope","ratio":1})",
     "err:input contains invalid characters at line 1 column 12"},
    {"timestamp_cut_short", text<Stamped>, R"({"at":"2025-03-01T08:30"})", "err:premature end of input at line 1 column 24"},
    {"date_from_number", text<Stamped>, R"({"at":"2025-03-01T08:30:00Z","day":1})",
     "err:invalid type: integer `1`, expected a formatted date string at line 1 column 36"},
    {"time_from_bool", text<Stamped>, R"({"at":"2025-03-01T08:30:00Z","clock":true})",
     "err:invalid type: boolean `true`, expected a formatted time string at line 1 column 41"},
    {"u8_above_range", text<Stamped>, R"({"at":"2025-03-01T08:30:00Z","ratio":1,"weight":2,"level":256})",
     "err:invalid value: integer `256`, expected u8 at line 1 column 61"},
    {"timestamp_from_value", value<Stamped>, R"({"at":"2025-03-01T08:30:00Z","ratio":1,"weight":2,"level":3})",
     R"(ok:{"at":"2025-03-01T08:30:00Z","day":null,"clock":null,"ratio":1.0,"weight":2.0,"level":3})"},
    {"timestamp_unparsable_from_value", value<Stamped>, R"({"at":"nope"})", "err:input contains invalid characters"},
};
INSTANTIATE_TEST_SUITE_P(DatesAndTimes, JsonRecords, ::testing::ValuesIn(kDateTimeCases), case_name);

// Checks the members themselves, where the tables see only the written text. The three inputs also
// differ in key order, which must not matter in object form.
TEST(JsonRecords, OptionalNullAndAbsentGiveTheSameRecord) {
  Result<Tag> with_null = json::from_text<Tag>(R"({"name":"a","confidence":null,"category":"person"})");
  Result<Tag> without = json::from_text<Tag>(R"({"category":"person","name":"a"})");
  // Each inner list is a pair that starts with a string, so the outer list becomes an object and
  // not an array.
  Result<Tag> from_value = json::from_value<Tag>(json::Value{{"name", "a"}, {"category", "person"}});
  // Stops the test on a failed read, since the loop below dereferences all three results.
  ASSERT_TRUE(with_null && without && from_value);
  for (const Tag* t : {&*with_null, &*without, &*from_value}) {
    EXPECT_EQ(t->name, "a");
    // Absent must mean no value at all, not a confidence of 0.
    EXPECT_FALSE(t->confidence);
    EXPECT_EQ(t->category, TagCategory::Person);
    // None of the inputs has aliases, so this is the default of a defaulted list.
    EXPECT_TRUE(t->aliases.empty());
  }
}

// 0.1 has no exact binary form, so its nearest float and its nearest double are different numbers,
// and each field must end up with the one for its own type.
TEST(JsonRecords, FloatFieldsAreRoundedToTheirWidth) {
  Result<Holder<float>> f = json::from_text<Holder<float>>(R"({"v":0.1})");
  Result<Holder<double>> d = json::from_text<Holder<double>>(R"({"v":0.1})");
  ASSERT_TRUE(f && d);
  // The comparison is exact, without a tolerance: the nearest float is about 0.1000000015, and a
  // neighbouring float would fail.
  EXPECT_EQ(f->v, 0.1f);
  EXPECT_EQ(d->v, 0.1);
}

TEST(JsonEnumerations, MapNamesBothWays) {
  // Names go by position: Medium is the second enumerator and takes the second entry of names.
  EXPECT_EQ(json::enum_name(Priority::Medium), "medium");
  EXPECT_EQ(json::enum_from_name<Priority>("low"), Priority::Low);
  // Priority has no catch-all, so a name that differs only in letter case finds nothing.
  EXPECT_EQ(json::enum_from_name<Priority>("Low"), std::nullopt);
  // TopicStatus declares a catch-all, so an unlisted name gives Information in place of nullopt.
  EXPECT_EQ(json::enum_from_name<TopicStatus>("anything"), TopicStatus::Information);
}

// Starts from records built in C++, so the writer is checked without a reader before it. Members
// are given by position, and a row must follow the declared order of its struct.
TEST(JsonRecordWriter, WritesMembersInDeclaredOrder) {
  const struct {
    const char* name;
    // Filled by to_text while the array is being built, so all rows are written before the first
    // comparison.
    std::string written;
    std::string expect;
  } cases[] = {
      {"absent_optionals_are_null", json::to_text(Item{"t", std::nullopt, Priority::Low, std::nullopt}),
       R"({"text":"t","due_date":null,"priority":"low","assignee":null})"},
      {"present_optionals", json::to_text(Item{"t", "2025-01-01", Priority::Medium, "ann"}),
       R"({"text":"t","due_date":"2025-01-01","priority":"medium","assignee":"ann"})"},
      {"nested_lists_and_enumerations",
       json::to_text(Recap{"r", {Topic{"a", TopicStatus::Decided, {"x", "y"}, "o"}}, {"d"}, "s"}),
       R"({"title":"r","topics":[{"title":"a","status":"decided","outcomes":["x","y"],"owner":"o"}],"decisions":["d"],"summary":"s"})"},
      {"second_key_written_as_the_first", json::to_text(Exercise{"k", "n", true}),
       R"({"catalogId":"k","name":"n","isCustom":true})"},
      {"member_omitted_when_absent",
       json::to_text(Stamped{time::Timestamp{} + 1714552200s + 120ms, std::nullopt, std::nullopt, std::nullopt,
                             0.1, 0.1f, 7}),
       R"({"at":"2024-05-01T08:30:00.120Z","day":null,"clock":null,"ratio":0.1,"weight":0.1,"level":7})"},
      {"member_written_when_present",
       json::to_text(Stamped{time::Timestamp{} + 1714552200s, std::nullopt, std::nullopt, "m4a", 1, 1, 0}),
       R"({"at":"2024-05-01T08:30:00Z","day":null,"clock":null,"extension":"m4a","ratio":1.0,"weight":1.0,"level":0})"},
      {"choice", json::to_text(PushItemResult{PushConflict{"o", 7, -1}}),
       R"({"conflict":{"object_id":"o","server_revision":7,"cursor":-1}})"},
      {"any_value", json::to_text(Blob{json::Value{{"b", 1}, {"a", nullptr}}, std::nullopt}),
       R"({"data":{"a":null,"b":1},"extra":null})"},
      {"escaped_text", json::to_text(Named{"a\"b\x1f"}), R"({"name":"a\"b\u001f"})"},
  };
  for (const auto& c : cases) {
    // These rows share one test, so the trace is what tells which of them failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.written, c.expect);
  }
}

TEST(JsonRecordWriter, WrittenTextReadsBack) {
  // Mixes present and absent optionals. 72.5 is exact in binary, so the weight cannot change
  // through rounding on the way.
  const AddSetInput in{42, "bench", 3, 8, 72.5f, "kg", std::nullopt, false, true, 90, "slow", std::nullopt, "left"};
  Result<AddSetInput> back = json::from_text<AddSetInput>(json::to_text(in));
  ASSERT_TRUE(back);
  // AddSetInput declares no operator==, so the records are compared through their text, which
  // covers all thirteen fields because absent ones are written as null.
  EXPECT_EQ(json::to_text(*back), json::to_text(in));
  // The same text takes the second path, parsed into a json::Value first, and must give the same
  // record as the direct read.
  Result<AddSetInput> via_value = json::from_value<AddSetInput>(json::Value::parse(json::to_text(in)));
  ASSERT_TRUE(via_value);
  EXPECT_EQ(json::to_text(*via_value), json::to_text(in));
}

}  // namespace
}  // namespace orlix::json_test
