/*
 * Runs a table of JSON inputs through the reading of pairs and tuples as fixed-length JSON arrays.
 * Each row carries its own read function, so one test body serves several C++ types, and the
 * outcome is compared as one string that starts with ok: or err:. Failing rows made with text<>
 * expect a line or column in the message, those made with value<> do not.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "json_test_records.h"
#include "orlix/json/tuple_codec.h"

namespace orlix::json_test {
namespace {

using Pair = std::pair<std::int64_t, std::int32_t>;
using Triple = std::tuple<std::string, bool, std::uint16_t>;

class JsonTuples : public ::testing::TestWithParam<ReadCase> {};
TEST_P(JsonTuples, ReadAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// Elements are checked from left to right before the length is judged: [1.5] fails on the type of
// its first element, not for being short, and [12,2147483648,5] fails on the second, one above the
// i32 maximum, not on the third. From text, a surplus element is reported as trailing characters,
// at column 13 where the 8 stands.
const ReadCase kTupleCases[] = {
    {"pairs_in_order", value<std::vector<Pair>>, R"([[12,0],[7,1]])", R"(ok:[[12,0],[7,1]])"},
    {"negative_pair", value<std::vector<Pair>>, R"([[-3,-1]])", R"(ok:[[-3,-1]])"},
    {"empty_list", value<std::vector<Pair>>, R"([])", R"(ok:[])"},
    {"pair_as_object", value<std::vector<Pair>>, R"([{"id":12,"position":0}])",
     R"(err:invalid type: map, expected a tuple of size 2)"},
    {"pair_from_number", value<std::vector<Pair>>, R"([12])",
     R"(err:invalid type: integer `12`, expected a tuple of size 2)"},
    {"empty_pair", value<std::vector<Pair>>, R"([[]])", R"(err:invalid length 0, expected a tuple of size 2)"},
    {"one_element", value<std::vector<Pair>>, R"([[12]])", R"(err:invalid length 1, expected a tuple of size 2)"},
    {"bad_first_before_short", value<std::vector<Pair>>, R"([[1.5]])",
     R"(err:invalid type: floating point `1.5`, expected i64)"},
    {"three_elements", value<std::vector<Pair>>, R"([[12,0,5]])",
     R"(err:invalid length 3, expected fewer elements in array)"},
    {"elements_read_before_the_length", value<std::vector<Pair>>, R"([[12,2147483648,5]])",
     R"(err:invalid value: integer `2147483648`, expected i32)"},
    {"second_out_of_range", value<std::vector<Pair>>, R"([[12,2147483648]])",
     R"(err:invalid value: integer `2147483648`, expected i32)"},
    {"first_out_of_range", value<std::vector<Pair>>, R"([[9223372036854775808,0]])",
     R"(err:invalid value: integer `9223372036854775808`, expected i64)"},
    {"three_kinds", text<Triple>, R"(["a", true, 7])", R"(ok:["a",true,7])"},
    {"text_short", text<Triple>, R"(["a",true])", R"(err:invalid length 2, expected a tuple of size 3 at line 1 column 10)"},
    {"text_long", text<Triple>, R"(["a",true,7,8])", R"(err:trailing characters at line 1 column 13)"},
    {"text_null", text<Triple>, R"(null)", R"(err:invalid type: null, expected a tuple of size 3 at line 1 column 4)"},
};
// case_name makes the test names from the rows; googletest refuses two equal names in one suite.
INSTANTIATE_TEST_SUITE_P(Tuples, JsonTuples, ::testing::ValuesIn(kTupleCases), case_name);

}  // namespace
}  // namespace orlix::json_test
