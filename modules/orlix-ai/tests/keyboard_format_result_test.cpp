/*
 * Runs a table of JSON answers through read_keyboard_format_result and compares the outcome,
 * rendered as one string, with the expected one. A row holds a name, the reading function, the
 * input and the expected text; the parameterised test calls the function stored in the row, so
 * adding a case means adding a row. Accepted answers render as "ok:" plus the JSON written back,
 * refused ones as "err:" plus the message with its position. Exact wording, key order and column
 * numbers are therefore part of what is checked.
 */
#include <gtest/gtest.h>

#include "orlix/ai/keyboard_format_result.h"
#include "orlix/json/testing/read_case.h"

namespace orlix::ai {
namespace {

using json::testing::read_text;
using json::testing::ReadCase;

// Holds no state: what a case needs comes from its ReadCase parameter.
class KeyboardFormatRead : public ::testing::TestWithParam<ReadCase> {};
TEST_P(KeyboardFormatRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// Turns success and failure alike into text, so that one string comparison serves both kinds of
// row.
std::string read_answer(std::string_view text) { return json::testing::render(read_keyboard_format_result(text)); }

// Missing or empty metadata gives three null hints, but an explicit null is an error. Columns
// count from 1: in null_metadata the four letters of null fill columns 73 to 76 and the error
// names 76, the last one read. A null content_type is instead reported at 17, its first letter. A
// missing field is noticed only at the closing brace, column 43 in missing_confidence.
const ReadCase kAnswerCases[] = {
    {"email_with_hints", read_answer,
     R"({"content_type":"email","formatted_text":"Bonjour Sophie,\n\nJe confirme demain 10 h.\n\nMarc","confidence":0.93,
        "metadata":{"recipient":"Sophie","subject":"Rendez-vous demain","language":"fr"}})",
     R"(ok:{"content_type":"email","formatted_text":"Bonjour Sophie,\n\nJe confirme demain 10 h.\n\nMarc","confidence":0.93,"metadata":{"recipient":"Sophie","subject":"Rendez-vous demain","language":"fr"}})"},
    {"without_metadata", read_answer, R"({"content_type":"note","formatted_text":"Acheter du pain","confidence":1})",
     R"(ok:{"content_type":"note","formatted_text":"Acheter du pain","confidence":1.0,"metadata":{"recipient":null,"subject":null,"language":null}})"},
    {"empty_metadata", read_answer, R"({"content_type":"sms","formatted_text":"ok","confidence":0.5,"metadata":{}})",
     R"(ok:{"content_type":"sms","formatted_text":"ok","confidence":0.5,"metadata":{"recipient":null,"subject":null,"language":null}})"},
    {"null_metadata", read_answer, R"({"content_type":"sms","formatted_text":"ok","confidence":0.5,"metadata":null})",
     R"(err:invalid type: null, expected struct KeyboardMetadata at line 1 column 76)"},
    {"language_and_an_unknown_key", read_answer,
     R"({"content_type":"other","formatted_text":"x","confidence":0,"metadata":{"language":"fr","tone":"formal"}})",
     R"(ok:{"content_type":"other","formatted_text":"x","confidence":0.0,"metadata":{"recipient":null,"subject":null,"language":"fr"}})"},
    {"subject_as_number", read_answer,
     R"({"content_type":"email","formatted_text":"x","confidence":1,"metadata":{"subject":42}})",
     R"(err:invalid type: integer `42`, expected a string at line 1 column 84)"},
    {"metadata_array_of_three_nulls", read_answer,
     R"({"content_type":"code","formatted_text":"ls -la","confidence":0.7,"metadata":[null,null,null]})",
     R"(ok:{"content_type":"code","formatted_text":"ls -la","confidence":0.7,"metadata":{"recipient":null,"subject":null,"language":null}})"},
    {"metadata_array_of_two", read_answer,
     R"({"content_type":"code","formatted_text":"ls","confidence":0.7,"metadata":[null,"s"]})",
     R"(err:invalid length 2, expected struct KeyboardMetadata with 3 elements at line 1 column 83)"},
    {"duplicate_metadata_key", read_answer,
     R"({"content_type":"sms","formatted_text":"x","confidence":1,"metadata":{"language":"fr","language":"en"}})",
     R"(err:duplicate field `language` at line 1 column 96)"},
    {"content_type_in_object_form", read_answer,
     R"({"content_type":{"email":null},"formatted_text":"x","confidence":1})",
     R"(ok:{"content_type":"email","formatted_text":"x","confidence":1.0,"metadata":{"recipient":null,"subject":null,"language":null}})"},
    {"content_type_with_capital", read_answer, R"({"content_type":"Email","formatted_text":"x","confidence":1})",
     R"(err:unknown variant `Email`, expected one of `email`, `sms`, `note`, `code`, `command`, `other` at line 1 column 23)"},
    {"content_type_null", read_answer, R"({"content_type":null,"formatted_text":"x","confidence":1})",
     R"(err:expected value at line 1 column 17)"},
    {"confidence_as_text", read_answer, R"({"content_type":"sms","formatted_text":"x","confidence":"high"})",
     R"(err:invalid type: string "high", expected f32 at line 1 column 62)"},
    {"missing_confidence", read_answer, R"({"formatted_text":"x","content_type":"sms"})",
     R"(err:missing field `confidence` at line 1 column 43)"},
};
// googletest requires the generated names to be unique and made of letters, digits and
// underscores, so a new row needs a name of that form.
INSTANTIATE_TEST_SUITE_P(Answers, KeyboardFormatRead, ::testing::ValuesIn(kAnswerCases), json::testing::case_name);

}  // namespace
}  // namespace orlix::ai
