#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "json_test_records.h"
#include "orlix/json/convert.h"

namespace orlix::json_test {
namespace {

// The reference rows: what a strict one-pass reader reports, byte for byte.
TEST(JsonTextReader, ReportsReferencePositions) {
  const ReadCase cases[] = {
      {"wrong_type", text<Named>, R"({"name":5})", "err:invalid type: integer `5`, expected a string at line 1 column 9"},
      {"missing", text<Named>, R"({})", "err:missing field `name` at line 1 column 2"},
      {"empty", text<Named>, "", "err:EOF while parsing a value at line 1 column 0"},
      {"unclosed_list", text<std::vector<std::int64_t>>, "[1,2", "err:EOF while parsing a list at line 1 column 4"},
      {"trailing_comma", text<Named>, R"({"a":1,})", "err:trailing comma at line 1 column 8"},
      {"trailing_characters", text<Named>, R"({"name":"x"} x)", "err:trailing characters at line 1 column 14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.read(c.input), c.expect);
  }
}

class JsonSyntax : public ::testing::TestWithParam<ReadCase> {};
TEST_P(JsonSyntax, FailsWithTextAndPosition) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }
const ReadCase kSyntaxCases[] = {
    {"empty_input", text<json::Value>, R"()",
     R"(err:EOF while parsing a value at line 1 column 0)"},
    {"only_whitespace", text<json::Value>, " \n\t\r\n",
     R"(err:EOF while parsing a value at line 3 column 0)"},
    {"eof_in_list", text<std::vector<std::int64_t>>, R"([1,2)",
     R"(err:EOF while parsing a list at line 1 column 4)"},
    {"eof_after_list_comma", text<std::vector<std::int64_t>>, R"([1,)",
     R"(err:EOF while parsing a value at line 1 column 3)"},
    {"eof_in_object", text<Named>, R"({"name":"x",)",
     R"(err:EOF while parsing a value at line 1 column 12)"},
    {"eof_after_key", text<Named>, R"({"name")",
     R"(err:EOF while parsing an object at line 1 column 7)"},
    {"eof_after_colon", text<Named>, R"({"name":)",
     R"(err:EOF while parsing a value at line 1 column 8)"},
    {"eof_in_string", text<Named>, R"({"name":"ab)",
     R"(err:EOF while parsing a string at line 1 column 11)"},
    {"eof_in_key", text<Named>, R"({"na)",
     R"(err:EOF while parsing a string at line 1 column 4)"},
    {"eof_in_literal", text<Named>, R"({"name":n)",
     R"(err:EOF while parsing a value at line 1 column 9)"},
    {"unknown_token", text<Named>, R"({"name":x})",
     R"(err:expected value at line 1 column 9)"},
    {"missing_list_comma", text<std::vector<std::int64_t>>, R"([1 2])",
     R"(err:expected `,` or `]` at line 1 column 4)"},
    {"missing_object_comma", text<Named>, R"({"name":"x" "a":1})",
     R"(err:expected `,` or `}` at line 1 column 13)"},
    {"missing_colon", text<Named>, R"({"name" "x"})",
     R"(err:expected `:` at line 1 column 9)"},
    {"bad_literal", text<Named>, R"({"name":tru})",
     R"(err:expected ident at line 1 column 12)"},
    {"literal_wrong_case", text<Holder<bool>>, R"({"v":True})",
     R"(err:expected value at line 1 column 6)"},
    {"unquoted_key", text<Named>, R"({name:"x"})",
     R"(err:key must be a string at line 1 column 2)"},
    {"numeric_key", text<json::Value>, R"({1:1})",
     R"(err:key must be a string at line 1 column 2)"},
    {"leading_comma_in_object", text<Named>, R"({,"name":"x"})",
     R"(err:key must be a string at line 1 column 2)"},
    {"leading_comma_in_list", text<std::vector<std::int64_t>>, R"([,1])",
     R"(err:expected value at line 1 column 2)"},
    {"trailing_comma_in_object", text<Named>, R"({"a":1,})",
     R"(err:trailing comma at line 1 column 8)"},
    {"trailing_comma_in_list", text<std::vector<std::int64_t>>, R"([1,2,])",
     R"(err:trailing comma at line 1 column 6)"},
    {"trailing_characters", text<Named>, R"({"name":"x"} x)",
     R"(err:trailing characters at line 1 column 14)"},
    {"trailing_bracket", text<std::vector<std::int64_t>>, R"([1,2]])",
     R"(err:trailing characters at line 1 column 6)"},
    {"trailing_comma_after_document", text<std::vector<std::int64_t>>, R"([1,2],)",
     R"(err:trailing characters at line 1 column 6)"},
    {"wrong_closing_bracket", text<json::Value>, R"([1})",
     R"(err:expected `,` or `]` at line 1 column 3)"},
    {"wrong_closing_brace", text<json::Value>, R"({"a":1])",
     R"(err:expected `,` or `}` at line 1 column 7)"},
    {"whitespace_around_document", text<Named>, " \n\t{\"name\":\"x\"}\r\n ",
     R"(ok:{"name":"x"})"},
    {"error_on_a_later_line", text<Named>, "{\n  \"name\": 5\n}",
     R"(err:invalid type: integer `5`, expected a string at line 2 column 11)"},
    {"trailing_characters_on_a_later_line", text<Named>, "{\"name\":\"x\"}\n\n\n  y",
     R"(err:trailing characters at line 4 column 3)"},
    {"column_counts_bytes", text<Named>, "{\n\"name\":\"éé\", \"x\": tru}",
     R"(err:expected ident at line 2 column 24)"},
    {"leading_zero", text<Named>, R"({"name":01})",
     R"(err:invalid number at line 1 column 10)"},
    {"fraction_without_digits", text<Named>, R"({"name":1.})",
     R"(err:invalid number at line 1 column 11)"},
    {"fraction_at_end_of_input", text<json::Value>, R"(1.)",
     R"(err:EOF while parsing a value at line 1 column 2)"},
    {"exponent_without_digits", text<Named>, R"({"name":1e})",
     R"(err:invalid number at line 1 column 11)"},
    {"signed_exponent_without_digits", text<Named>, R"({"name":1e+})",
     R"(err:invalid number at line 1 column 12)"},
    {"bare_minus", text<Named>, R"({"name":-})",
     R"(err:invalid number at line 1 column 10)"},
    {"minus_before_letter", text<Named>, R"({"name":-x})",
     R"(err:invalid number at line 1 column 10)"},
    {"leading_point", text<Named>, R"({"name":.5})",
     R"(err:expected value at line 1 column 9)"},
    {"leading_plus", text<Named>, R"({"name":+1})",
     R"(err:expected value at line 1 column 9)"},
    {"number_too_large", text<json::Value>, R"(1e400)",
     R"(err:number out of range at line 1 column 5)"},
    {"negative_number_too_large", text<Named>, R"({"name":-1e400})",
     R"(err:number out of range at line 1 column 14)"},
    {"exponent_beyond_32_bits", text<Named>, R"({"name":1e99999999999})",
     R"(err:number out of range at line 1 column 20)"},
    {"tiny_number_is_zero", text<json::Value>, R"(1e-400)",
     R"(ok:0.0)"},
    {"zero_with_huge_exponent_is_zero", text<json::Value>, R"(0e99999999999)",
     R"(ok:0.0)"},
    {"invalid_escape", text<Named>, R"({"name":"\x"})",
     R"(err:invalid escape at line 1 column 11)"},
    {"short_unicode_escape_at_end", text<json::Value>, R"("\u00")",
     R"(err:EOF while parsing a string at line 1 column 6)"},
    {"non_hex_unicode_escape", text<Named>, R"({"name":"\u12G4"})",
     R"(err:invalid escape at line 1 column 14)"},
    {"lone_trailing_surrogate", text<Named>, R"({"name":"\uDC00"})",
     R"(err:lone leading surrogate in hex escape at line 1 column 15)"},
    {"leading_surrogate_then_quote", text<Named>, R"({"name":"\uD800"})",
     R"(err:unexpected end of hex escape at line 1 column 16)"},
    {"leading_surrogate_then_other_escape", text<Named>, R"({"name":"\uD800\n"})",
     R"(err:unexpected end of hex escape at line 1 column 17)"},
    {"leading_surrogate_then_non_surrogate", text<Named>, R"({"name":"\uD800\u0041"})",
     R"(err:lone leading surrogate in hex escape at line 1 column 21)"},
    {"control_character_in_string", text<Named>, "{\"name\":\"a\tb\"}",
     R"(err:control character (\u0000-\u001F) found while parsing a string at line 1 column 11)"},
    {"control_character_in_skipped_string", text<Named>, "{\"other\":\"a\tb\",\"name\":\"x\"}",
     R"(err:control character (\u0000-\u001F) found while parsing a string at line 1 column 12)"},
    {"skipped_value_must_be_well_formed", text<Named>, R"({"other":[1,2,{"x":[}],"name":"x"})",
     R"(err:expected value at line 1 column 21)"},
    {"skipped_value_missing_comma", text<Named>, R"({"other":[1 2],"name":"x"})",
     R"(err:expected `,` or `]` at line 1 column 13)"},
    {"skipped_object_missing_colon", text<Named>, R"({"other":{"a" 1},"name":"x"})",
     R"(err:expected `:` at line 1 column 15)"},
    {"skipped_object_numeric_key", text<Named>, R"({"other":{1:2},"name":"x"})",
     R"(err:key must be a string at line 1 column 11)"},
    {"skipped_trailing_comma", text<Named>, R"({"other":[1,],"name":"x"})",
     R"(err:expected value at line 1 column 13)"},
    {"skipped_bad_escape", text<Named>, R"({"other":"\q","name":"x"})",
     R"(err:invalid escape at line 1 column 12)"},
    {"skipped_bad_number", text<Named>, R"({"other":1.x,"name":"x"})",
     R"(err:invalid number at line 1 column 12)"},
};
INSTANTIATE_TEST_SUITE_P(Text, JsonSyntax, ::testing::ValuesIn(kSyntaxCases), case_name);

class JsonFreeFormValue : public ::testing::TestWithParam<ReadCase> {};
TEST_P(JsonFreeFormValue, ReadsLikeTheRecords) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }
const ReadCase kValueCases[] = {
    {"integers_are_u64_or_i64", text<json::Value>, R"([0,18446744073709551615,-9223372036854775808])",
     R"(ok:[0,18446744073709551615,-9223372036854775808])"},
    {"big_integer_becomes_float", text<json::Value>, R"(18446744073709551616)",
     R"(ok:1.8446744073709552e+19)"},
    {"negative_zero_is_a_float", text<json::Value>, R"(-0)",
     R"(ok:-0.0)"},
    {"keys_in_ascending_order", text<json::Value>, R"({"b":1,"a":2})",
     R"(ok:{"a":2,"b":1})"},
    {"duplicate_key_is_refused", text<json::Value>, R"({"a":1,"a":2})",
     R"(err:duplicate field `a` at line 1 column 10)"},
    {"duplicate_key_in_a_nested_object", text<json::Value>, R"({"args":[{"k":1, "x":{}, "k" :2}]})",
     R"(err:duplicate field `k` at line 1 column 29)"},
    {"duplicate_key_equal_values", text<json::Value>, R"({"a":{"b":null,"b":null}})",
     R"(err:duplicate field `b` at line 1 column 18)"},
    {"same_key_in_sibling_objects", text<json::Value>, R"([{"a":1},{"a":2},{"b":{"a":3}}])",
     R"(ok:[{"a":1},{"a":2},{"b":{"a":3}}])"},
    {"duplicate_key_inside_a_value_field", text<Holder<json::Value>>, R"({"v":{"a":1,"a":1}})",
     R"(err:duplicate field `a` at line 1 column 15)"},
    {"escapes_decoded", text<json::Value>, R"("\u00e9\n\/\ud83d\ude00")",
     R"(ok:"é\n/😀")"},
    {"nested_containers", text<json::Value>, R"({"a":[{"b":[{}]}],"c":null})",
     R"(ok:{"a":[{"b":[{}]}],"c":null})"},
    {"two_documents", text<json::Value>, R"(1 2)",
     R"(err:trailing characters at line 1 column 3)"},
    {"literal_with_extra_letter", text<json::Value>, R"(nulll)",
     R"(err:trailing characters at line 1 column 5)"},
};
INSTANTIATE_TEST_SUITE_P(Text, JsonFreeFormValue, ::testing::ValuesIn(kValueCases), case_name);

// A value read as a generic object: a repeated key keeps its last value at any depth, everything else (syntax,
// depth, positions) is read as strictly as read_any reads it.
struct LastKeyWins {
  json::Value v;
};
struct ReadKeepingLast {
  static bool read(json::Reader& r, json::Value& out) { return r.read_any_keeping_last(out); }
  static void write(std::string& out, const json::Value& v) { json::Codec<json::Value>::write(out, v); }
};

}  // namespace
}  // namespace orlix::json_test

template <>
struct orlix::json::Record<orlix::json_test::LastKeyWins> {
  static constexpr std::string_view name = "LastKeyWins";
  static constexpr auto fields =
      std::tuple{required("v", &orlix::json_test::LastKeyWins::v).read_with<orlix::json_test::ReadKeepingLast>()};
};

namespace orlix::json_test {
namespace {

TEST(JsonFreeFormValueKeepingLast, RepeatedKeysKeepTheirLastValue) {
  const ReadCase cases[] = {
      {"last_of_two", text<LastKeyWins>, R"({"v":{"a":1,"a":2}})", R"(ok:{"v":{"a":2}})"},
      {"nested_in_a_list", text<LastKeyWins>, R"({"v":[{"k":{"x":1,"x":null}}]})", R"(ok:{"v":[{"k":{"x":null}}]})"},
      {"the_record_itself_still_refuses", text<LastKeyWins>, R"({"v":1,"v":2})",
       R"(err:duplicate field `v` at line 1 column 10)"},
      {"syntax_still_placed", text<LastKeyWins>, R"({"v":{"a":1,}})", R"(err:trailing comma at line 1 column 13)"},
      {"value_reader_agrees", value<LastKeyWins>, R"({"v":{"a":1}})", R"(ok:{"v":{"a":1}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.read(c.input), c.expect);
  }
}

// A record reader skips the values of keys it does not know, but a text it accepts must be one parse_value
// accepts too: what parse_value refuses inside a skipped string, a record reader refuses with the same text at
// the same place.
TEST(JsonSkippedValue, IsRefusedAsParseValueRefusesIt) {
  struct Case {
    const char* name;
    std::string_view input, expect;
  };
  const Case cases[] = {
      {"lone_low_surrogate_in_skipped_value", R"({"unknownKey":"\uDC00","name":"x"})",
       "err:lone leading surrogate in hex escape at line 1 column 21"},
      {"lone_high_surrogate_in_skipped_value", R"({"unknownKey":"\uD800","name":"x"})",
       "err:unexpected end of hex escape at line 1 column 22"},
      {"high_surrogate_without_low_in_skipped_value", R"({"unknownKey":"\uD800\u0041"})",
       "err:lone leading surrogate in hex escape at line 1 column 27"},
      {"raw_invalid_bytes_in_skipped_value", "{\"unknownKey\":\"\xff\xfe\",\"name\":\"x\"}",
       "err:invalid unicode code point at line 1 column 18"},
      {"raw_surrogate_bytes_in_skipped_value", "{\"unknownKey\":[\"\xed\xa0\x80\"],\"name\":\"x\"}",
       "err:invalid unicode code point at line 1 column 20"},
      {"raw_invalid_bytes_in_skipped_key", "{\"unknownKey\":{\"\xff\xfe\":1},\"name\":\"x\"}",
       "err:invalid unicode code point at line 1 column 19"},
      {"raw_invalid_bytes_in_unknown_key", "{\"\xff\xfe\":1,\"name\":\"x\"}",
       "err:invalid unicode code point at line 1 column 5"},
      {"bad_escape_in_skipped_value", R"({"unknownKey":"\q","name":"x"})",
       "err:invalid escape at line 1 column 17"},
      {"bad_escape_deep_in_skipped_value", R"({"unknownKey":[{"a":["\u12G4"]}],"name":"x"})",
       "err:invalid escape at line 1 column 27"},
      {"control_character_in_skipped_value", "{\"unknownKey\":\"a\tb\",\"name\":\"x\"}",
       "err:control character (\\u0000-\\u001F) found while parsing a string at line 1 column 17"},
  };
  const auto failure = [](const auto& result) {
    return result ? std::string("ok") : "err:" + result.error().json_error()->to_string();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure(json::parse_value(c.input)), c.expect);
    EXPECT_EQ(text<Named>(c.input), c.expect);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.input.data());
    EXPECT_EQ(failure(json::from_bytes<Named>(std::span(bytes, c.input.size()))), c.expect);
  }
}

TEST(JsonSkippedValue, ValidContentIsStillSkipped) {
  const std::string_view input =
      "{\"unknown\u00e9\":{\"k\u00e9\":[\"\\uD83D\\uDE00\",\"\xc3\xa9t\xc3\xa9\",\"\\n\\\"\\/\",\"\xf4\x8f\xbf\xbf\"]},"
      "\"name\":\"x\"}";
  EXPECT_TRUE(json::parse_value(input).has_value());
  EXPECT_EQ(text<Named>(input), R"(ok:{"name":"x"})");
}

class JsonNumbers : public ::testing::TestWithParam<ReadCase> {};
TEST_P(JsonNumbers, KeepTheirRangesAndKinds) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }
const ReadCase kNumberCases[] = {
    {"u8_above_range", text<Holder<std::uint8_t>>, R"({"v":256})",
     R"(err:invalid value: integer `256`, expected u8 at line 1 column 8)"},
    {"u16_above_range", text<Holder<std::uint16_t>>, R"({"v":65536})",
     R"(err:invalid value: integer `65536`, expected u16 at line 1 column 10)"},
    {"u32_above_range", text<Holder<std::uint32_t>>, R"({"v":4294967296})",
     R"(err:invalid value: integer `4294967296`, expected u32 at line 1 column 15)"},
    {"u64_above_range", text<Holder<std::uint64_t>>, R"({"v":18446744073709551616})",
     R"(err:invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 25)"},
    {"i32_above_range", text<Holder<std::int32_t>>, R"({"v":2147483648})",
     R"(err:invalid value: integer `2147483648`, expected i32 at line 1 column 15)"},
    {"i64_above_range", text<Holder<std::int64_t>>, R"({"v":9223372036854775808})",
     R"(err:invalid value: integer `9223372036854775808`, expected i64 at line 1 column 24)"},
    {"u8_max", text<Holder<std::uint8_t>>, R"({"v":255})",
     R"(ok:{"v":255})"},
    {"u16_max", text<Holder<std::uint16_t>>, R"({"v":65535})",
     R"(ok:{"v":65535})"},
    {"u32_max", text<Holder<std::uint32_t>>, R"({"v":4294967295})",
     R"(ok:{"v":4294967295})"},
    {"u64_max", text<Holder<std::uint64_t>>, R"({"v":18446744073709551615})",
     R"(ok:{"v":18446744073709551615})"},
    {"i32_min", text<Holder<std::int32_t>>, R"({"v":-2147483648})",
     R"(ok:{"v":-2147483648})"},
    {"i32_below_range", text<Holder<std::int32_t>>, R"({"v":-2147483649})",
     R"(err:invalid value: integer `-2147483649`, expected i32 at line 1 column 16)"},
    {"i64_min", text<Holder<std::int64_t>>, R"({"v":-9223372036854775808})",
     R"(ok:{"v":-9223372036854775808})"},
    {"i64_below_range_is_a_float", text<Holder<std::int64_t>>, R"({"v":-9223372036854775809})",
     R"(err:invalid type: floating point `-9223372036854776000.0`, expected i64 at line 1 column 25)"},
    {"u32_negative", text<Holder<std::uint32_t>>, R"({"v":-1})",
     R"(err:invalid value: integer `-1`, expected u32 at line 1 column 7)"},
    {"u32_whole_fraction", text<Holder<std::uint32_t>>, R"({"v":3.0})",
     R"(err:invalid type: floating point `3.0`, expected u32 at line 1 column 8)"},
    {"u32_exponent", text<Holder<std::uint32_t>>, R"({"v":1e2})",
     R"(err:invalid type: floating point `100.0`, expected u32 at line 1 column 8)"},
    {"integer_from_one_point_zero", text<Holder<std::int64_t>>, R"({"v":1.0})",
     R"(err:invalid type: floating point `1.0`, expected i64 at line 1 column 8)"},
    {"integer_from_negative_zero", text<Holder<std::int64_t>>, R"({"v":-0})",
     R"(err:invalid type: floating point `-0.0`, expected i64 at line 1 column 7)"},
    {"integer_from_text", text<Holder<std::uint32_t>>, R"({"v":"1"})",
     R"(err:invalid type: string "1", expected u32 at line 1 column 8)"},
    {"integer_from_null", text<Holder<std::uint64_t>>, R"({"v":null})",
     R"(err:invalid type: null, expected u64 at line 1 column 9)"},
    {"integer_from_bool", text<Holder<std::int32_t>>, R"({"v":true})",
     R"(err:invalid type: boolean `true`, expected i32 at line 1 column 9)"},
    {"integer_from_list", text<Holder<std::int32_t>>, R"({"v":[]})",
     R"(err:invalid type: sequence, expected i32 at line 1 column 5)"},
    {"float_rendering_small", text<Holder<std::uint32_t>>, R"({"v":1e-7})",
     R"(err:invalid type: floating point `0.0000001`, expected u32 at line 1 column 9)"},
    {"float_rendering_large", text<Holder<std::uint32_t>>, R"({"v":-1e21})",
     R"(err:invalid type: floating point `-1000000000000000000000.0`, expected u32 at line 1 column 10)"},
    {"f32_from_integer", text<Holder<float>>, R"({"v":-3})",
     R"(ok:{"v":-3.0})"},
    {"f32_rounds_to_single", text<Holder<float>>, R"({"v":0.1})",
     R"(ok:{"v":0.1})"},
    {"f32_beyond_range_is_infinite", text<Holder<float>>, R"({"v":1e39})",
     R"(ok:{"v":null})"},
    {"f32_from_text", text<Holder<float>>, R"({"v":"1.5"})",
     R"(err:invalid type: string "1.5", expected f32 at line 1 column 10)"},
    {"f64_from_integer", text<Holder<double>>, R"({"v":1})",
     R"(ok:{"v":1.0})"},
    {"f64_from_bool", text<Holder<double>>, R"({"v":false})",
     R"(err:invalid type: boolean `false`, expected f64 at line 1 column 10)"},
    {"f64_from_map", text<Holder<double>>, R"({"v":{}})",
     R"(err:invalid type: map, expected f64 at line 1 column 5)"},
    {"bool_from_integer", text<Holder<bool>>, R"({"v":1})",
     R"(err:invalid type: integer `1`, expected a boolean at line 1 column 6)"},
    {"bool_from_text", text<Holder<bool>>, R"({"v":"true"})",
     R"(err:invalid type: string "true", expected a boolean at line 1 column 11)"},
    {"text_from_number", text<Named>, R"({"name":5})",
     R"(err:invalid type: integer `5`, expected a string at line 1 column 9)"},
    {"text_from_negative_number", text<Named>, R"({"name":-5})",
     R"(err:invalid type: integer `-5`, expected a string at line 1 column 10)"},
    {"text_from_fraction", text<Named>, R"({"name":1.5})",
     R"(err:invalid type: floating point `1.5`, expected a string at line 1 column 11)"},
    {"text_from_null", text<Named>, R"({"name":null})",
     R"(err:invalid type: null, expected a string at line 1 column 12)"},
    {"text_from_bool", text<Named>, R"({"name":false})",
     R"(err:invalid type: boolean `false`, expected a string at line 1 column 13)"},
    {"text_from_list_is_placed_before_it", text<Named>, R"({"name":[1]})",
     R"(err:invalid type: sequence, expected a string at line 1 column 8)"},
    {"text_from_map_is_placed_before_it", text<Named>, R"({"name" : {"a":1}})",
     R"(err:invalid type: map, expected a string at line 1 column 10)"},
    {"text_escapes", text<Holder<std::string>>, R"({"v":"a\"b\\c\n\t\u0001\u007f"})",
     R"(ok:{"v":"a\"b\\c\n\t\u0001"})"},

};
INSTANTIATE_TEST_SUITE_P(Text, JsonNumbers, ::testing::ValuesIn(kNumberCases), case_name);

std::string nested_lists(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string nested_nodes(std::size_t depth) {
  std::string out;
  for (std::size_t i = 0; i < depth; ++i) out += R"({"children":[)";
  for (std::size_t i = 0; i < depth; ++i) out += "]}";
  return out;
}

TEST(JsonTextReader, ReadsNestingUpTo127Levels) {
  EXPECT_EQ(text<json::Value>(nested_lists(127)), "ok:" + nested_lists(127));
  EXPECT_EQ(text<json::Value>(nested_lists(128)), "err:recursion limit exceeded at line 1 column 128");
  // Each node is an object holding a list: two levels.
  EXPECT_EQ(text<Node>(nested_nodes(63)).substr(0, 3), "ok:");
  EXPECT_EQ(text<Node>(nested_nodes(64)), "err:recursion limit exceeded at line 1 column 832");
  // An enumeration in object form is one level too.
  EXPECT_EQ(text<std::vector<std::vector<Priority>>>(R"([[{"low":null}]])"), R"(ok:[["low"]])");
}

TEST(JsonTextReader, SkipsIgnoredValuesOfAnyDepth) {
  const std::string deep = nested_lists(400);
  EXPECT_EQ(text<Named>(R"({"name":"x","deep":)" + deep + "}"), R"(ok:{"name":"x"})");
  EXPECT_EQ(text<Node>(R"({"children":[],"skip":)" + deep + "}"), R"(ok:{"children":[]})");
  // Unclosed, it still fails.
  EXPECT_EQ(text<Named>(R"({"name":"x","deep":)" + std::string(400, '[')),
            "err:EOF while parsing a list at line 1 column 419");
}

TEST(JsonByteReader, RefusesMalformedUtf8InStrings) {
  const struct {
    const char* name;
    std::string bytes;
    std::string expect;
  } cases[] = {
      {"two_byte_text", "{\"name\":\"\xC3\xA9\"}", "ok:{\"name\":\"\xC3\xA9\"}"},
      {"four_byte_text", "{\"name\":\"\xF0\x9F\x98\x80\"}", "ok:{\"name\":\"\xF0\x9F\x98\x80\"}"},
      {"stray_continuation", "{\"name\":\"a\x80\"}", "err:invalid unicode code point at line 1 column 12"},
      {"overlong", "{\"name\":\"\xC0\xAF\"}", "err:invalid unicode code point at line 1 column 12"},
      {"encoded_surrogate", "{\"name\":\"\xED\xA0\x80\"}", "err:invalid unicode code point at line 1 column 13"},
      {"beyond_u10ffff", "{\"name\":\"\xF4\x90\x80\x80\"}", "err:invalid unicode code point at line 1 column 14"},
      {"truncated", "{\"name\":\"\xE2\x82\"}", "err:invalid unicode code point at line 1 column 12"},
      {"in_a_key", "{\"n\xFF\":1,\"name\":\"x\"}", "err:invalid unicode code point at line 1 column 5"},
      // Skipped strings are checked as strictly as the strings read.
      {"in_a_skipped_value", "{\"other\":\"\xFF\",\"name\":\"x\"}", "err:invalid unicode code point at line 1 column 12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    Result<Named> r = json::from_bytes<Named>(bytes);
    EXPECT_EQ(r ? "ok:" + json::to_text(*r) : "err:" + r.error().json_error()->to_string(), c.expect);
  }
}

TEST(JsonTextReader, FailureIsASerializationError) {
  Result<Named> r = json::from_text<Named>("{}");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), error::ErrorKind::Serialization);
  EXPECT_EQ(*r.error().json_error(), (json::JsonError{"missing field `name`", 1, 2}));
  EXPECT_EQ(r.error().to_string(), "Serialization error: missing field `name` at line 1 column 2");
}

TEST(JsonFreeFormValue, KeepsNumberKinds) {
  Result<json::Value> v = json::parse_value(R"([0, 18446744073709551615, -1, -0, 2.5, 1e2])");
  ASSERT_TRUE(v);
  const json::Value& a = *v;
  EXPECT_TRUE(a[0].is_number_unsigned());
  EXPECT_TRUE(a[1].is_number_unsigned());
  EXPECT_EQ(a[1].get<std::uint64_t>(), 18446744073709551615u);
  EXPECT_TRUE(a[2].is_number_integer() && !a[2].is_number_unsigned());
  EXPECT_TRUE(a[3].is_number_float());
  EXPECT_TRUE(std::signbit(a[3].get<double>()));
  EXPECT_TRUE(a[4].is_number_float());
  EXPECT_TRUE(a[5].is_number_float());
  EXPECT_EQ(a[5].get<double>(), 100.0);
}

}  // namespace
}  // namespace orlix::json_test
