/*
 * Pins down how Interactions API replies and error bodies are read from JSON, and how an error
 * body becomes a one-line message. Two tables feed one parameterised test: each row holds a
 * reader, an input and the expected outcome as a string, "ok:" followed by the value written back
 * as JSON, or "err:" followed by the exact parse error with its position. The last test calls the
 * message builder, which depends on the same error reading: a body the reader refuses is reported
 * by its length alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "orlix/ai/gemini_error.h"
#include "orlix/ai/interaction_response.h"
#include "orlix/json/testing/read_case.h"

namespace orlix::ai {
namespace {

using json::testing::ReadCase;
using json::testing::read_text;

// Holds no state of its own. Both tables below are attached to this one fixture, and the reader
// stored in each row picks the type to parse, so a row for another type needs no new test body.
class InteractionReplyRead : public ::testing::TestWithParam<ReadCase> {};
TEST_P(InteractionReplyRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// Absent and null are not the same: a missing usage or count reads as 0, while an explicit null is
// refused. Counts are unsigned 64-bit, so 18446744073709551615 is accepted and -1 or 1.5 is not.
// Unknown members such as modality_breakdown are dropped. In array form values go by position, so
// [10,20,5] sets input, output and thought tokens and leaves the rest 0. For a bad value the
// column is that of its last character: in {"usage":null} the null fills columns 10 to 13, hence
// 13.
const ReadCase kUsageCases[] = {
    {"completed_interaction", read_text<InteractionResponse>,
     R"({"id":"int_7f3a","model":"gemini-2.5-flash","status":"completed","steps":[{"type":"model_output","content":[{"type":"text","text":"{}"}]}],
        "usage":{"total_input_tokens":1204,"total_output_tokens":311,"total_thought_tokens":96,"total_cached_tokens":1024,
                 "total_tool_use_tokens":0,"total_tokens":1611,"modality_breakdown":[{"modality":"text","tokens":1204}]}})",
     R"(ok:{"id":"int_7f3a","model":"gemini-2.5-flash","status":"completed","steps":[{"content":[{"text":"{}","type":"text"}],"type":"model_output"}],"usage":{"total_input_tokens":1204,"total_output_tokens":311,"total_thought_tokens":96,"total_cached_tokens":1024,"total_cache_write_tokens":0,"total_tool_use_tokens":0,"total_tokens":1611}})"},
    {"reply_without_usage_counts_zero", read_text<InteractionResponse>, R"({"id":"int_1","status":"completed"})",
     R"(ok:{"id":"int_1","model":null,"status":"completed","steps":[],"usage":{"total_input_tokens":0,"total_output_tokens":0,"total_thought_tokens":0,"total_cached_tokens":0,"total_cache_write_tokens":0,"total_tool_use_tokens":0,"total_tokens":0}})"},
    {"usage_null_is_refused", read_text<InteractionResponse>, R"({"usage":null})",
     "err:invalid type: null, expected struct UsageMetadata at line 1 column 13"},
    {"only_total", read_text<UsageMetadata>, R"({"total_tokens":42})",
     R"(ok:{"total_input_tokens":0,"total_output_tokens":0,"total_thought_tokens":0,"total_cached_tokens":0,"total_cache_write_tokens":0,"total_tool_use_tokens":0,"total_tokens":42})"},
    {"empty_object", read_text<UsageMetadata>, R"({})",
     R"(ok:{"total_input_tokens":0,"total_output_tokens":0,"total_thought_tokens":0,"total_cached_tokens":0,"total_cache_write_tokens":0,"total_tool_use_tokens":0,"total_tokens":0})"},
    {"empty_array", read_text<UsageMetadata>, R"([])",
     R"(ok:{"total_input_tokens":0,"total_output_tokens":0,"total_thought_tokens":0,"total_cached_tokens":0,"total_cache_write_tokens":0,"total_tool_use_tokens":0,"total_tokens":0})"},
    {"short_array_fills_zeros", read_text<UsageMetadata>, R"([10,20,5])",
     R"(ok:{"total_input_tokens":10,"total_output_tokens":20,"total_thought_tokens":5,"total_cached_tokens":0,"total_cache_write_tokens":0,"total_tool_use_tokens":0,"total_tokens":0})"},
    {"largest_count", read_text<UsageMetadata>, R"({"total_tokens":18446744073709551615})",
     R"(ok:{"total_input_tokens":0,"total_output_tokens":0,"total_thought_tokens":0,"total_cached_tokens":0,"total_cache_write_tokens":0,"total_tool_use_tokens":0,"total_tokens":18446744073709551615})"},
    {"negative_count", read_text<InteractionResponse>, R"({"usage":{"total_input_tokens":-1}})",
     "err:invalid value: integer `-1`, expected u64 at line 1 column 33"},
    {"fractional_count", read_text<InteractionResponse>, R"({"usage":{"total_output_tokens":1.5}})",
     "err:invalid type: floating point `1.5`, expected u64 at line 1 column 35"},
    {"null_count", read_text<InteractionResponse>, R"({"usage":{"total_tokens":null}})",
     "err:invalid type: null, expected u64 at line 1 column 29"},
    {"count_as_text", read_text<UsageMetadata>, R"({"total_tokens":"12"})",
     R"(err:invalid type: string "12", expected u64 at line 1 column 20)"},
    {"duplicate_count", read_text<UsageMetadata>, R"({"total_tokens":1,"total_tokens":1})",
     "err:duplicate field `total_tokens` at line 1 column 32"},
    {"steps_null_is_refused", read_text<InteractionResponse>, R"({"steps":null})",
     "err:invalid type: null, expected a sequence at line 1 column 13"},
    {"trailing_characters", read_text<InteractionResponse>, R"({} {})", "err:trailing characters at line 1 column 4"},
};
// The prefix keeps these rows apart from those of the other table. Row names become part of the
// test names, so they must be unique within the table and use just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Usage, InteractionReplyRead, ::testing::ValuesIn(kUsageCases), json::testing::case_name);

// The message is required, while code and status may be absent or null in object form and then
// read as null. The array form is stricter: all three elements must be there, so ["Bad request"]
// is refused, unlike the short usage arrays above, which are filled with zeros. The code must fit
// a signed 32-bit integer, so 2147483648 is one too many, and 400.0 is refused for being written
// as a fraction although its value is whole. Member names are matched with their letter case.
const ReadCase kErrorCases[] = {
    {"provider_error", read_text<GeminiError>,
     R"({"error":{"code":429,"message":"Resource has been exhausted (e.g. check quota).","status":"RESOURCE_EXHAUSTED",
        "details":[{"@type":"type.googleapis.com/google.rpc.RetryInfo","retryDelay":"21s"}]}})",
     R"(ok:{"error":{"message":"Resource has been exhausted (e.g. check quota).","code":429,"status":"RESOURCE_EXHAUSTED"}})"},
    {"message_only", read_text<GeminiError>, R"({"error":{"message":"Internal error"}})",
     R"(ok:{"error":{"message":"Internal error","code":null,"status":null}})"},
    {"null_code_and_status", read_text<GeminiError>, R"({"error":{"message":"m","code":null,"status":null}})",
     R"(ok:{"error":{"message":"m","code":null,"status":null}})"},
    {"detail_in_array_form", read_text<GeminiError>, R"({"error":["Bad request",400,"INVALID_ARGUMENT"]})",
     R"(ok:{"error":{"message":"Bad request","code":400,"status":"INVALID_ARGUMENT"}})"},
    {"detail_array_without_optionals", read_text<GeminiError>, R"({"error":["Bad request"]})",
     "err:invalid length 1, expected struct GeminiErrorDetail with 3 elements at line 1 column 24"},
    {"detail_without_message", read_text<GeminiError>, R"({"error":{"code":500,"status":"INTERNAL"}})",
     "err:missing field `message` at line 1 column 41"},
    {"without_error", read_text<GeminiError>, R"({"message":"m"})", "err:missing field `error` at line 1 column 15"},
    {"error_as_text", read_text<GeminiError>, R"({"error":"quota"})",
     R"(err:invalid type: string "quota", expected struct GeminiErrorDetail at line 1 column 16)"},
    {"outer_array_form_short", read_text<GeminiError>, R"([])",
     "err:invalid length 0, expected struct GeminiError with 1 element at line 1 column 2"},
    {"code_above_i32", read_text<GeminiError>, R"({"error":{"message":"m","code":2147483648}})",
     "err:invalid value: integer `2147483648`, expected i32 at line 1 column 41"},
    {"code_with_fraction", read_text<GeminiError>, R"({"error":{"message":"m","code":400.0}})",
     "err:invalid type: floating point `400.0`, expected i32 at line 1 column 36"},
    {"duplicate_message", read_text<GeminiError>, R"({"error":{"message":"a","message":"a"}})",
     "err:duplicate field `message` at line 1 column 33"},
    {"message_in_other_letter_case", read_text<GeminiError>, R"({"error":{"Message":"a"}})",
     "err:missing field `message` at line 1 column 24"},
};
INSTANTIATE_TEST_SUITE_P(Errors, InteractionReplyRead, ::testing::ValuesIn(kErrorCases), json::testing::case_name);

// The brackets show the HTTP status passed in; what follows comes from the body, so 503 with a
// detail code of 400 prints both numbers. A missing code is replaced by the HTTP status, and a
// missing status leaves nothing between the code and the colon, which gives "429 : Quota
// exceeded". A body that cannot be read is not quoted, just counted, and that includes valid JSON
// whose code is out of range or fractional. The count is in characters: the French page has 44,
// though it takes 47 bytes in UTF-8.
TEST(InteractionsErrorMessage, NamesCodeStatusAndMessage) {
  const struct {
    const char* name;
    int http_status;
    std::string_view body;
    std::string_view expect;
  } cases[] = {
      {"message_only_takes_the_http_status", 429, R"({"error":{"message":"Quota exceeded"}})",
       "Interactions API error (429 Too Many Requests): 429 : Quota exceeded"},
      {"detail_code_and_status_win", 503, R"({"error":{"code":400,"status":"INVALID_ARGUMENT","message":"Bad"}})",
       "Interactions API error (503 Service Unavailable): 400 INVALID_ARGUMENT: Bad"},
      {"code_out_of_range_is_unreadable", 500, R"({"error":{"message":"m","code":2147483648}})",
       "Interactions API error (500 Internal Server Error): non-JSON provider error body (43 chars)"},
      {"code_with_fraction_is_unreadable", 400, R"({"error":{"message":"m","code":400.0}})",
       "Interactions API error (400 Bad Request): non-JSON provider error body (38 chars)"},
      {"html_counted_in_characters", 502, "<h1>Passerelle indisponible – réessayez</h1>",
       "Interactions API error (502 Bad Gateway): non-JSON provider error body (44 chars)"},
      {"empty_body", 504, "", "Interactions API error (504 Gateway Timeout): non-JSON provider error body (0 chars)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A non-fatal check, so one wrong message does not hide the results of the rows after it; the
    // trace above tells which row failed.
    EXPECT_EQ(interactions_error_message(c.http_status, c.body), c.expect);
  }
}

}  // namespace
}  // namespace orlix::ai
