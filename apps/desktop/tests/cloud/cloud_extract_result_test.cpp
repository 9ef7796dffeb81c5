/*
 * Pins how the JSON body of an extraction reply is read, down to the exact text and position of
 * each error. Each table row holds a body, the reader to run on it and the expected rendering,
 * which starts with "ok:" and the whole value or with "err:" and the message. One parameterized
 * test runs the row's reader and compares the two strings. Because the ok form writes out absent
 * fields too, a changed default or field order fails here as surely as a changed value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cloud/cloud_extract_result.h"
#include "orlix/json/testing/read_case.h"

namespace orlix::cloud {
namespace {

using json::testing::ReadCase;

// Turns a reply body into one comparable string by reading it and rendering either outcome, so
// successes and failures can share a table and a single EXPECT_EQ.
std::string read_extract_reply(std::string_view body) {
  // The characters are viewed as bytes in place, with the length taken from the view. No
  // terminator is needed, and the "empty_body" row becomes a span of length zero.
  return json::testing::render(
      read_cloud_extract_result(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size())));
}

class CloudExtractRead : public ::testing::TestWithParam<ReadCase> {};
// The reader comes from the row itself, so a row for another reader could join the table without a
// new test body.
TEST_P(CloudExtractRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// Absent and null differ by field: a missing list reads as [], but "tags":null is an error, while
// a recap or workout may be missing or null alike. Unknown keys such as "model" are dropped, and a
// repeated known key is refused. Columns count from 1 and point at the last character read: in
// "null_tags" the text before "tags" takes 49 characters and "tags":null 11 more, giving column
// 60. A missing field is reported at the brace that closes its object. In array form project_hint
// can't be left out, so three elements fail.
const ReadCase kExtractReplyCases[] = {
    {"meeting_note_with_recap", read_extract_reply,
     R"({"title":"Point client Durand","summary":"Validation du devis.","content_type":"meeting","project_hint":"Durand",
        "tags":[{"name":"devis","confidence":0.9,"category":"topic"}],
        "action_items":[{"text":"Envoyer le devis signé","priority":"high","assignee":"Inès"}],
        "meeting_recap":{"title":"Point client Durand","topic_recaps":[{"title":"Devis","status":"decided"}],"participants":["Inès","M. Durand"]},
        "prompt_version":"extract-v7","model":"ignored"})",
     R"(ok:{"title":"Point client Durand","summary":"Validation du devis.","content_type":"meeting","project_hint":"Durand","workout_data":null,"tags":[{"name":"devis","confidence":0.9,"category":"topic"}],"action_items":[{"text":"Envoyer le devis signé","due_date":null,"priority":"high","assignee":"Inès"}],"meeting_recap":{"title":"Point client Durand","objective":null,"topic_recaps":[{"title":"Devis","context":null,"arbitration":[],"status":"decided","outcomes":[],"figures":[],"open_points":[],"actions":[]}],"speaker_resolutions":[],"decisions":[],"open_points":[],"actions":[],"next_step":null,"participants":["Inès","M. Durand"]},"prompt_version":"extract-v7"})"},
    {"workout_note", read_extract_reply,
     R"({"title":"Fractionné","summary":"10 x 400 m","content_type":"workout","workout_data":{"exercises":[{"name":"400 m","sets":10,"distance_meters":400}],"perceived_effort":"max"},"prompt_version":"extract-v7"})",
     R"(ok:{"title":"Fractionné","summary":"10 x 400 m","content_type":"workout","project_hint":null,"workout_data":{"exercises":[{"name":"400 m","sets":10,"reps":null,"weight_kg":null,"duration_seconds":null,"distance_meters":400.0,"height_meters":null,"calories":null,"notes":null}],"blocks":[],"duration_minutes":null,"perceived_effort":"max","workout_date":null},"tags":[],"action_items":[],"meeting_recap":null,"prompt_version":"extract-v7"})"},
    {"without_lists_recap_or_workout", read_extract_reply,
     R"({"title":"t","summary":"s","content_type":"personal","prompt_version":"v"})",
     R"(ok:{"title":"t","summary":"s","content_type":"personal","project_hint":null,"workout_data":null,"tags":[],"action_items":[],"meeting_recap":null,"prompt_version":"v"})"},
    {"null_recap_and_workout", read_extract_reply,
     R"({"title":"t","summary":"s","content_type":"idea","workout_data":null,"meeting_recap":null,"prompt_version":"v"})",
     R"(ok:{"title":"t","summary":"s","content_type":"idea","project_hint":null,"workout_data":null,"tags":[],"action_items":[],"meeting_recap":null,"prompt_version":"v"})"},
    {"null_tags", read_extract_reply, R"({"title":"t","summary":"s","content_type":"idea","tags":null,"prompt_version":"v"})",
     R"(err:invalid type: null, expected a sequence at line 1 column 60)"},
    {"null_action_items", read_extract_reply,
     R"({"title":"t","summary":"s","content_type":"idea","action_items":null,"prompt_version":"v"})",
     R"(err:invalid type: null, expected a sequence at line 1 column 68)"},
    {"empty_recap", read_extract_reply, R"({"title":"t","summary":"s","content_type":"meeting","meeting_recap":{},"prompt_version":"v"})",
     R"(err:missing field `title` at line 1 column 70)"},
    {"recap_topic_without_title", read_extract_reply,
     R"({"title":"t","summary":"s","content_type":"meeting","meeting_recap":{"title":"r","topic_recaps":[{"status":"open"}]},"prompt_version":"v"})",
     R"(err:missing field `title` at line 1 column 114)"},
    {"bad_tag", read_extract_reply, R"({"title":"t","summary":"s","content_type":"idea","tags":[{"name":"x","category":"topic"}],"prompt_version":"v"})",
     R"(err:missing field `confidence` at line 1 column 88)"},
    {"missing_prompt_version", read_extract_reply, R"({"title":"t","summary":"s","content_type":"idea"})",
     R"(err:missing field `prompt_version` at line 1 column 49)"},
    {"missing_content_type", read_extract_reply, R"({"title":"t","summary":"s","prompt_version":"v"})",
     R"(err:missing field `content_type` at line 1 column 48)"},
    {"unknown_content_type", read_extract_reply, R"({"title":"t","summary":"s","content_type":"note","prompt_version":"v"})",
     R"(err:unknown variant `note`, expected one of `meeting`, `workout`, `personal`, `idea`, `task`, `journal`, `other` at line 1 column 48)"},
    {"duplicate_key", read_extract_reply, R"({"title":"t","title":"t"})", R"(err:duplicate field `title` at line 1 column 20)"},
    {"array_form_short_of_the_project_hint", read_extract_reply, R"(["t","s","other"])",
     R"(err:invalid length 3, expected struct CloudExtractResult with 9 elements at line 1 column 17)"},
    {"empty_body", read_extract_reply, "", R"(err:EOF while parsing a value at line 1 column 0)"},
    {"trailing_text", read_extract_reply, "{\"title\":\"t\",\"summary\":\"s\",\"content_type\":\"idea\",\"prompt_version\":\"v\"}\n<html>",
     R"(err:trailing characters at line 2 column 1)"},
    {"whitespace_around", read_extract_reply, " \r\n{\"title\":\"t\",\"summary\":\"s\",\"content_type\":\"other\",\"prompt_version\":\"v\"}\t\n",
     R"(ok:{"title":"t","summary":"s","content_type":"other","project_hint":null,"workout_data":null,"tags":[],"action_items":[],"meeting_recap":null,"prompt_version":"v"})"},
};
// The last argument generates the test names. GoogleTest needs them to be unique and made of
// letters, digits and underscores, which the row names here respect.
INSTANTIATE_TEST_SUITE_P(Replies, CloudExtractRead, ::testing::ValuesIn(kExtractReplyCases), json::testing::case_name);

}  // namespace
}  // namespace orlix::cloud
