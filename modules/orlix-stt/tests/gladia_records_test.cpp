// The batch reply records read strictly from text: presence rules, number types, the lenient shapes of the
// four analysis fields, and the reader's error texts with their positions.
#include "orlix/stt/gladia/gladia_records.h"

#include <gtest/gtest.h>

#include <string>

#include "orlix/json/testing/read_case.h"

namespace orlix::stt::gladia {
namespace {

using json::testing::read_text;

// One row of a table: `name` labels the failure output, `input` is the JSON text handed to the
// reader, and `expect` is the exact string the reader must return.
struct Case {
  const char* name;
  std::string input;
  // Either "ok:" followed by the value written back as JSON, or "err:" followed by the error text
  // with its position. The comparison is on the whole string, so key order and number formatting
  // count too.
  std::string expect;
};

// `read` is an instance of `read_text` for one record type, so a single loop serves every table.
// EXPECT_EQ does not stop the test, so a failing row leaves the later rows running, and the trace
// names the row that failed.
void expect_cases(std::string (*read)(std::string_view), const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(c.input), c.expect);
  }
}

// The two required parts of a result, as read and as written back.
const std::string kCore =
    R"("transcription":{"full_transcript":"","languages":[],"utterances":[]},"metadata":{"audio_duration":1})";
// The opening brace is left unclosed on purpose, since `result_out` appends the analysis fields
// and the closing brace. The values differ from `kCore` because 1 is written back as 1.0 and the
// absent `billing_time` appears as 0.0.
const std::string kCoreOut =
    R"({"transcription":{"full_transcript":"","languages":[],"utterances":[]},)"
    R"("metadata":{"audio_duration":1.0,"billing_time":0.0})";

// `extra` must hold at least one key with its value, as the comma before it is unconditional.
std::string result_with(const std::string& extra) { return "{" + kCore + "," + extra + "}"; }

// A result written back with the four analysis fields as given.
std::string result_out(const std::string& sentiment, const std::string& entities, const std::string& summary,
                       const std::string& chapters) {
  // Each argument is raw JSON, so a text summary has to be passed with its own quotes and an
  // absent field as "null". Callers that nest this result inside a reply cut the leading "ok:" off
  // with `substr(3)`.
  return "ok:" + kCoreOut + R"(,"sentiment_analysis":)" + sentiment + R"(,"named_entity_recognition":)" + entities +
         R"(,"summarization":)" + summary + R"(,"chapters":)" + chapters + "}";
}

// The column of the last byte of `needle`'s last occurrence in `text` (1-based).
std::string at_end_of(const std::string& text, const std::string& needle) {
  // The zero-based start plus the length gives the one-based column of the last byte: a needle of
  // 4 bytes found at offset 10 ends at column 14. The needle must occur in the text, because
  // `npos` plus the length would wrap round to a small, meaningless column.
  return " at line 1 column " + std::to_string(text.rfind(needle) + needle.size());
}

TEST(GladiaReplyRecords, PollRepliesAndTheRequiredParts) {
  const std::string no_metadata =
      R"({"status":"done","result":{"transcription":{"full_transcript":"","languages":[],"utterances":[]}}})";
  const std::string null_utterances =
      R"({"status":"done","result":{"transcription":{"full_transcript":"","languages":[],"utterances":null},)"
      R"("metadata":{"audio_duration":1}}})";
  // A missing field is reported at the brace that closes its object, so `{"result":null}` fails at
  // column 15. For `no_metadata`, the needle `[]}}` ends on the brace closing the result, not the
  // one closing the reply.
  expect_cases(read_text<PollResponse>, {
      {"no_result", R"({"status":"queued"})", R"(ok:{"status":"queued","result":null})"},
      {"null_result", R"({"status":"done","result":null})", R"(ok:{"status":"done","result":null})"},
      {"no_status", R"({"result":null})", "err:missing field `status` at line 1 column 15"},
      {"unknown_keys_skipped", R"({"status":"done","id":"x","result":{)" + kCore + R"(,"extra":{"a":[1]}}})",
       R"(ok:{"status":"done","result":)" + result_out("null", "null", "null", "null").substr(3) + "}"},
      {"no_metadata", no_metadata, "err:missing field `metadata`" + at_end_of(no_metadata, "[]}}")},
      {"utterances_null", null_utterances,
       "err:invalid type: null, expected a sequence" + at_end_of(null_utterances, "null")},
      {"trailing_characters", R"({"status":"queued"} x)", "err:trailing characters at line 1 column 21"},
  });
  // The default covers an absent key only. An explicit null is still read as a number and fails at
  // the end of the null, column 39.
  expect_cases(read_text<TranscriptionMetadata>, {
      {"billing_time_defaults_to_0", R"({"audio_duration":61.5,"unknown":true})",
       R"(ok:{"audio_duration":61.5,"billing_time":0.0})"},
      {"billing_time_null_is_a_type_error", R"({"audio_duration":1,"billing_time":null})",
       "err:invalid type: null, expected f64 at line 1 column 39"},
  });
  // The duplicate is reported at the closing quote of the second key, column 28, before its value
  // is reached.
  expect_cases(read_text<UploadResponse>, {
      {"audio_url", R"({"audio_url":"https://x/a"})", R"(ok:{"audio_url":"https://x/a"})"},
      {"duplicate_key", R"({"audio_url":"a","audio_url":"b"})", "err:duplicate field `audio_url` at line 1 column 28"},
  });
  expect_cases(read_text<TranscriptionResponse>, {
      {"id_is_required", R"({"result_url":"u"})", "err:missing field `id` at line 1 column 18"},
  });
}

TEST(GladiaReplyRecords, SpeakerIsAnUnsigned32BitInteger) {
  // This prefix is 40 bytes long, which gives the fixed columns below: `2.0` ends at 43 and `-1`
  // at 42.
  const std::string prefix = R"({"start":0,"end":1,"text":"a","speaker":)";
  const std::string out = R"(ok:{"start":0.0,"end":1.0,"text":"a","speaker":)";
  // Optional fields are written back as null even when the input lacks them, so an absent speaker
  // and a null one give the same output.
  const std::string rest = R"(,"confidence":null,"words":null,"sentiment":null})";
  expect_cases(read_text<Utterance>, {
      {"integer", prefix + "2}", out + "2" + rest},
      {"null", prefix + "null}", out + "null" + rest},
      {"absent", R"({"start":0,"end":1,"text":"a"})", out + "null" + rest},
      {"fraction", prefix + "2.0}", "err:invalid type: floating point `2.0`, expected u32 at line 1 column 43"},
      {"negative", prefix + "-1}", "err:invalid value: integer `-1`, expected u32 at line 1 column 42"},
  });
}

TEST(GladiaReplyRecords, AnalysisFieldsAcceptTheirLenientShapes) {
  const std::string entity = R"({"entity":"Paris","entity_type":"location","start":1,"end":2})";
  const std::string entity_out = R"([{"entity":"Paris","entity_type":"location","start":1.0,"end":2.0,"confidence":0.0}])";
  // Both keys fill the one `chapters` field, so the second counts as a duplicate although the
  // first held only an empty array.
  const std::string both_chapter_keys =
      result_with(R"("chapters":[],"chapterization":[{"title":"t","start":0,"end":1}])");
  const std::string no_entity_type =
      result_with(R"("named_entity_recognition":[{"entity":"Paris","start":1,"end":2}])");
  // An absent chapter summary becomes an empty string, but null is an error. Its position is the
  // end of the whole `chapters` value, not the null itself, unlike `utterances_null` above; the
  // entity without a type is likewise reported at the end of its array.
  const std::string null_chapter_summary =
      result_with(R"("chapters":{"results":[{"title":"t","summary":null,"start":0,"end":1}]})");
  // A present `results` decides the entity list even when it is 7, giving an empty list despite
  // the entity under `entries`. For the summary, text under `summary` wins, even when empty;
  // otherwise `results` is used, with non-text values turned into compact JSON with sorted keys,
  // and empty text counting as absent. Repeated keys inside these values keep the last one,
  // whereas a repeated record field is an error.
  expect_cases(read_text<TranscriptionResult>, {
      {"entities_as_an_array", result_with(R"("named_entity_recognition":[)" + entity + "]"),
       result_out("null", entity_out, "null", "null")},
      {"entities_under_entity", result_with(R"("named_entity_recognition":{"entity":[)" + entity + "]}"),
       result_out("null", entity_out, "null", "null")},
      {"list_keys_looked_up_in_order", result_with(R"("named_entity_recognition":{"entries":[)" + entity + R"(],"results":7})"),
       result_out("null", "[]", "null", "null")},
      {"object_without_list_keys", result_with(R"("named_entity_recognition":{"other":[1]})"),
       result_out("null", "[]", "null", "null")},
      {"entities_as_text_are_absent", result_with(R"("named_entity_recognition":"Paris")"),
       result_out("null", "null", "null", "null")},
      {"sentiment_confidence", result_with(R"("sentiment_analysis":{"results":[)"
                                           R"({"start":0,"end":1,"sentiment":"positive"},)"
                                           R"({"start":1,"end":2,"sentiment":"neutral","confidence":0.1}]})"),
       result_out(R"([{"start":0.0,"end":1.0,"sentiment":"positive","confidence":0.0},)"
                  R"({"start":1.0,"end":2.0,"sentiment":"neutral","confidence":0.1}])",
                  "null", "null", "null")},
      {"chapters_under_chapterization", result_with(R"("chapterization":[{"title":"t","start":0,"end":1.5}])"),
       result_out("null", "null", "null", R"([{"title":"t","summary":"","start":0.0,"end":1.5}])")},
      {"both_chapter_keys", both_chapter_keys,
       "err:duplicate field `chapters`" + at_end_of(both_chapter_keys, R"("chapterization")")},
      {"chapter_summary_null", null_chapter_summary,
       "err:invalid type: null, expected a string" + at_end_of(null_chapter_summary, "]}")},
      {"entity_without_entity_type", no_entity_type,
       "err:missing field `entity_type`" + at_end_of(no_entity_type, "}]")},
      {"summary_text", result_with(R"("summarization":{"summary":"Short.","results":"x"})"),
       result_out("null", "null", R"("Short.")", "null")},
      {"empty_summary_is_kept", result_with(R"("summarization":{"summary":""})"),
       result_out("null", "null", R"("")", "null")},
      {"results_object_as_compact_json", result_with(R"("summarization":{"results":{"b": 1, "a":[true]}})"),
       result_out("null", "null", R"("{\"a\":[true],\"b\":1}")", "null")},
      {"results_after_a_summary_that_is_not_text", result_with(R"("summarization":{"summary":5,"results":"x"})"),
       result_out("null", "null", R"("x")", "null")},
      {"results_null_is_the_word_null", result_with(R"("summarization":{"results":null})"),
       result_out("null", "null", R"("null")", "null")},
      {"empty_results_are_absent", result_with(R"("summarization":{"results":""})"),
       result_out("null", "null", "null", "null")},
      {"summary_as_plain_text_is_absent", result_with(R"("summarization":"Short.")"),
       result_out("null", "null", "null", "null")},
      {"repeated_key_inside_keeps_the_last", result_with(R"("summarization":{"summary":"a","summary":"b"})"),
       result_out("null", "null", R"("b")", "null")},
  });
}

TEST(GladiaReplyRecords, NestingStopsAt128Levels) {
  // The reply object and the result object are two levels; the summarization array makes up the rest.
  const std::string prefix = R"({"status":"done","result":{)" + kCore + R"(,"summarization":)";
  // The two closing braces end the result and the reply that `prefix` leaves open.
  const auto nested = [&](int arrays) {
    return prefix + std::string(arrays, '[') + std::string(arrays, ']') + "}}";
  };
  // 125 arrays plus the two objects make 127 levels, which still parse. An array is not a shape
  // the summary accepts, so the field reads as null instead of failing.
  EXPECT_EQ(read_text<PollResponse>(nested(125)),
            R"(ok:{"status":"done","result":)" + result_out("null", "null", "null", "null").substr(3) + "}");
  // One more array makes 128 levels, and the error falls on the bracket that opens the last of
  // them, 126 bytes past the prefix.
  EXPECT_EQ(read_text<PollResponse>(nested(126)),
            "err:recursion limit exceeded at line 1 column " + std::to_string(prefix.size() + 126));
}

}  // namespace
}  // namespace orlix::stt::gladia
