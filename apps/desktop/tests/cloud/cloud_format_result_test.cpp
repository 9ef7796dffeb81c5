/*
 * Pins how the JSON body of a formatting reply is read, covering its defaults, its type checks and
 * the exact error texts. Rows pair a body with the rendering expected from read_format_reply, and
 * one parameterized test compares the two. The formatted text, the mode and the confidence are
 * required, while the metadata object and each of its three hints may be left out.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cloud/cloud_format_result.h"
#include "orlix/json/testing/read_case.h"

namespace orlix::cloud {
namespace {

using json::testing::ReadCase;

// Reads the body and renders the value or the error as one string, the form in which the rows
// state what they expect.
std::string read_format_reply(std::string_view body) {
  // The span borrows the body's characters for the duration of the call, so nothing is copied to
  // change their type.
  return json::testing::render(
      read_cloud_format_result(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size())));
}

class CloudFormatRead : public ::testing::TestWithParam<ReadCase> {};
TEST_P(CloudFormatRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// The mode is free text here, so "slack_thread" passes. Missing metadata reads as three null
// hints, yet an explicit null is refused. As an array, metadata needs three elements: nulls count,
// so three nulls pass and two strings fail. With several keys missing, the first in declared order
// is named, hence `formatted` for a body holding just a confidence. The number 1 is accepted as
// 1.0, but the string "0.5" is not converted. A repeated key fails at its closing quote: 17
// characters come before it and "formatted" takes 11, giving column 28.
const ReadCase kFormatReplyCases[] = {
    {"email_with_hints", read_format_reply,
     R"({"formatted":"Bonjour Sophie,\n\nC'est noté pour jeudi.","detected_mode":"email","confidence":0.88,
        "metadata":{"recipient":"Sophie","subject":"Jeudi","language":"fr"}})",
     R"(ok:{"formatted":"Bonjour Sophie,\n\nC'est noté pour jeudi.","detected_mode":"email","confidence":0.88,"metadata":{"recipient":"Sophie","subject":"Jeudi","language":"fr"}})"},
    {"any_detected_mode", read_format_reply, R"({"formatted":"x","detected_mode":"slack_thread","confidence":1})",
     R"(ok:{"formatted":"x","detected_mode":"slack_thread","confidence":1.0,"metadata":{"recipient":null,"subject":null,"language":null}})"},
    {"empty_metadata", read_format_reply, R"({"formatted":"x","detected_mode":"note","confidence":0.5,"metadata":{}})",
     R"(ok:{"formatted":"x","detected_mode":"note","confidence":0.5,"metadata":{"recipient":null,"subject":null,"language":null}})"},
    {"null_metadata", read_format_reply, R"({"formatted":"x","detected_mode":"note","confidence":0.5,"metadata":null})",
     R"(err:invalid type: null, expected struct CloudFormatMetadata at line 1 column 72)"},
    {"language_and_an_unknown_key", read_format_reply,
     R"({"formatted":"x","detected_mode":"note","confidence":0.5,"metadata":{"language":"en","style":"casual"}})",
     R"(ok:{"formatted":"x","detected_mode":"note","confidence":0.5,"metadata":{"recipient":null,"subject":null,"language":"en"}})"},
    {"subject_as_number", read_format_reply,
     R"({"formatted":"x","detected_mode":"email","confidence":0.5,"metadata":{"subject":3}})",
     R"(err:invalid type: integer `3`, expected a string at line 1 column 81)"},
    {"metadata_array_of_three_nulls", read_format_reply,
     R"({"formatted":"x","detected_mode":"note","confidence":0.5,"metadata":[null,null,null]})",
     R"(ok:{"formatted":"x","detected_mode":"note","confidence":0.5,"metadata":{"recipient":null,"subject":null,"language":null}})"},
    {"metadata_array_of_two", read_format_reply,
     R"({"formatted":"x","detected_mode":"note","confidence":0.5,"metadata":["Sophie","Jeudi"]})",
     R"(err:invalid length 2, expected struct CloudFormatMetadata with 3 elements at line 1 column 86)"},
    {"missing_keys_in_declared_order", read_format_reply, R"({"confidence":0.5})",
     R"(err:missing field `formatted` at line 1 column 18)"},
    {"missing_detected_mode", read_format_reply, R"({"formatted":"x","confidence":0.5})",
     R"(err:missing field `detected_mode` at line 1 column 34)"},
    {"missing_confidence", read_format_reply, R"({"formatted":"x","detected_mode":"sms"})",
     R"(err:missing field `confidence` at line 1 column 39)"},
    {"confidence_as_text", read_format_reply, R"({"formatted":"x","detected_mode":"sms","confidence":"0.5"})",
     R"(err:invalid type: string "0.5", expected f32 at line 1 column 57)"},
    {"duplicate_formatted", read_format_reply, R"({"formatted":"x","formatted":"y","detected_mode":"sms","confidence":1})",
     R"(err:duplicate field `formatted` at line 1 column 28)"},
};
// The prefix Replies and the generated row name make up each test's full name, which is what a
// test filter matches.
INSTANTIATE_TEST_SUITE_P(Replies, CloudFormatRead, ::testing::ValuesIn(kFormatReplyCases), json::testing::case_name);

}  // namespace
}  // namespace orlix::cloud
