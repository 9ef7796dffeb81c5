/*
 * Feeds JSON texts to the readers for live transcript messages and compares each outcome as one
 * string: "ok:" with the record written back, or "err:" with the message and its position. One
 * table covers the whole message, the other the data record inside it, read as an optional. Both
 * run through a single parameterised test, and each row carries the reader it needs, so the test
 * body names no type.
 */
#include <gtest/gtest.h>

#include <optional>

#include "orlix/json/testing/read_case.h"
#include "orlix/stt/live_transcript_response.h"

namespace orlix::stt {
namespace {

using json::testing::ReadCase;
using json::testing::read_text;
using OptionalData = std::optional<LiveTranscriptData>;

class LiveTranscriptRead : public ::testing::TestWithParam<ReadCase> {};
// Since the record is written back in full, a row also shows what was dropped on reading and which
// fields were left unset.
TEST_P(LiveTranscriptRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// Keys the records do not declare, such as session_id, channel and words, are skipped. Data that
// is null or missing reads as null, but an object with only foreign keys, as in the speech_start
// row, gives a record whose fields are all null. Error columns count from 1 and point at the last
// character read: 46 is the closing quote of "true", and 18 that of the second "type" key, so a
// repeated key fails before its value is read, even if the values agree.
const ReadCase kMessageCases[] = {
    {"final_transcript", read_text<LiveTranscriptResponse>,
     R"({"session_id":"4e1c","created_at":"2025-03-01T08:30:02.114Z","type":"transcript",
        "data":{"id":"00-00000003","is_final":true,"utterance":{"text":" Bonjour à tous","start":1.24,"end":2.9,"confidence":0.93,
        "channel":0,"words":[{"word":" Bonjour","start":1.24,"end":1.7,"confidence":0.95}],"language":"fr"}}})",
     R"(ok:{"type":"transcript","data":{"id":"00-00000003","is_final":true,"utterance":{"text":" Bonjour à tous","start":1.24,"end":2.9,"confidence":0.93,"language":"fr"}},"error":null,"error_code":null})"},
    {"data_null", read_text<LiveTranscriptResponse>, R"({"type":"transcript","data":null})",
     R"(ok:{"type":"transcript","data":null,"error":null,"error_code":null})"},
    {"without_data", read_text<LiveTranscriptResponse>, R"({"type":"transcript"})",
     R"(ok:{"type":"transcript","data":null,"error":null,"error_code":null})"},
    {"other_message_type", read_text<LiveTranscriptResponse>, R"({"type":"speech_start","data":{"time":1.2,"channel":0}})",
     R"(ok:{"type":"speech_start","data":{"id":null,"is_final":null,"utterance":null},"error":null,"error_code":null})"},
    {"error_message", read_text<LiveTranscriptResponse>, R"({"type":"error","error":"Session expired","error_code":"SESSION_EXPIRED"})",
     R"(ok:{"type":"error","data":null,"error":"Session expired","error_code":"SESSION_EXPIRED"})"},
    {"failure_inside_data_fails_the_message", read_text<LiveTranscriptResponse>,
     R"({"type":"transcript","data":{"is_final":"true"}})",
     R"(err:invalid type: string "true", expected a boolean at line 1 column 46)"},
    {"duplicate_type", read_text<LiveTranscriptResponse>, R"({"type":"a","type":"a"})",
     "err:duplicate field `type` at line 1 column 18"},
};
// The first argument has to differ from that of the other table, because both instantiate the same
// suite.
INSTANTIATE_TEST_SUITE_P(Messages, LiveTranscriptRead, ::testing::ValuesIn(kMessageCases), json::testing::case_name);

// A record may also come as an array, with its values in the order the fields are written back. An
// object may leave out any field, but an array needs them all: four values for an utterance fail
// at the closing bracket, column 35, and an absent value has to be given as null. A number may be
// whole, so confidence 1 is written back as 1.0, but a number given as text is refused.
const ReadCase kDataCases[] = {
    {"null_is_no_record", read_text<OptionalData>, "null", "ok:null"},
    {"empty_record", read_text<OptionalData>, "{}", R"(ok:{"id":null,"is_final":null,"utterance":null})"},
    {"utterance_null", read_text<OptionalData>, R"({"is_final":false,"utterance":null})",
     R"(ok:{"id":null,"is_final":false,"utterance":null})"},
    {"utterance_with_text_only", read_text<OptionalData>, R"({"utterance":{"text":"ok"}})",
     R"(ok:{"id":null,"is_final":null,"utterance":{"text":"ok","start":null,"end":null,"confidence":null,"language":null}})"},
    {"whole_confidence", read_text<OptionalData>, R"({"utterance":{"confidence":1}})",
     R"(ok:{"id":null,"is_final":null,"utterance":{"text":null,"start":null,"end":null,"confidence":1.0,"language":null}})"},
    {"null_confidence", read_text<OptionalData>, R"({"utterance":{"confidence":null}})",
     R"(ok:{"id":null,"is_final":null,"utterance":{"text":null,"start":null,"end":null,"confidence":null,"language":null}})"},
    {"start_as_text", read_text<OptionalData>, R"({"utterance":{"start":"1.5"}})",
     R"(err:invalid type: string "1.5", expected f64 at line 1 column 27)"},
    {"unknown_key_with_array_of_objects", read_text<OptionalData>,
     R"({"utterance":{"words":[{"word":"a","start":0},{"word":"b"}],"text":"a b"}})",
     R"(ok:{"id":null,"is_final":null,"utterance":{"text":"a b","start":null,"end":null,"confidence":null,"language":null}})"},
    {"utterance_in_array_form", read_text<OptionalData>, R"({"utterance":["salut",0.5,1.25,0.8,"fr"]})",
     R"(ok:{"id":null,"is_final":null,"utterance":{"text":"salut","start":0.5,"end":1.25,"confidence":0.8,"language":"fr"}})"},
    {"utterance_array_short", read_text<OptionalData>, R"({"utterance":["salut",0.5,1.25,0.8]})",
     "err:invalid length 4, expected struct LiveUtterance with 5 elements at line 1 column 35"},
    {"record_in_array_form", read_text<OptionalData>, R"(["id-1",true,null])",
     R"(ok:{"id":"id-1","is_final":true,"utterance":null})"},
    {"record_array_short", read_text<OptionalData>, R"(["id-1"])",
     "err:invalid length 1, expected struct LiveTranscriptData with 3 elements at line 1 column 8"},
    {"utterance_as_text", read_text<OptionalData>, R"({"utterance":"hi"})",
     R"(err:invalid type: string "hi", expected struct LiveUtterance at line 1 column 17)"},
};
// Adds the second table to the same suite; a new row needs only an entry in one of the tables.
INSTANTIATE_TEST_SUITE_P(Data, LiveTranscriptRead, ::testing::ValuesIn(kDataCases), json::testing::case_name);

}  // namespace
}  // namespace orlix::stt
