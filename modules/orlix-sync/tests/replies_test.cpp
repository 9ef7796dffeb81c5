/*
 * Runs tables of JSON replies through the readers of the sync records and compares the outcome as
 * text. Each row pairs a reader for one record type with an input and the expected result: "ok:"
 * followed by the record written back as JSON, or "err:" followed by the message and its position.
 * Because the outcome is plain text, one parameterised test serves push results, device lists and
 * upload sessions alike. The written form has a fixed key order and no white space, so rows also
 * show which spellings of the input are normalised.
 */
#include <gtest/gtest.h>

#include <vector>

#include "orlix/json/testing/read_case.h"
#include "orlix/sync/asset.h"
#include "orlix/sync/device_summary.h"
#include "orlix/sync/push_response.h"

namespace orlix::sync {
namespace {

using json::testing::ReadCase;
using json::testing::read_bytes;

// The record type is hidden behind the read function of each case, so one fixture can serve all
// three tables below. A new record type needs only rows, not another fixture.
class ReplyRead : public ::testing::TestWithParam<ReadCase> {};
// The whole text is compared, so a changed message, key order or column fails the row just as a
// wrong value does.
TEST_P(ReplyRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

using Results = std::vector<PushItemResult>;

const ReadCase kPushCases[] = {
    {"push_reply", read_bytes<PushResponse>,
     R"({"protocolVersion":1,"results":[{"applied":{"object_id":"01954a3c-8f2e-7b31-9d4a-2f6c1e0b7a55","cursor":1844}},
        {"already_applied":{"object_id":"01954a3c-9a10-7c22-8e3b-4d5e6f708192","cursor":1790}},
        {"conflict":{"object_id":"01954a3d-0b21-7d33-9f4c-5e6f70819203","server_revision":9,"cursor":1802}}],"latestCursor":1844})",
     R"(ok:{"protocolVersion":1,"results":[{"applied":{"object_id":"01954a3c-8f2e-7b31-9d4a-2f6c1e0b7a55","cursor":1844}},{"already_applied":{"object_id":"01954a3c-9a10-7c22-8e3b-4d5e6f708192","cursor":1790}},{"conflict":{"object_id":"01954a3d-0b21-7d33-9f4c-5e6f70819203","server_revision":9,"cursor":1802}}],"latestCursor":1844})"},
    {"empty_results", read_bytes<PushResponse>, R"({"protocolVersion":1,"results":[],"latestCursor":0})",
     R"(ok:{"protocolVersion":1,"results":[],"latestCursor":0})"},
    {"results_null", read_bytes<PushResponse>, R"({"protocolVersion":1,"results":null,"latestCursor":0})",
     "err:invalid type: null, expected a sequence at line 1 column 35"},
    {"conflict_in_array_form", read_bytes<Results>, R"([{"conflict": ["o1", 7, 12]}])",
     R"(ok:[{"conflict":{"object_id":"o1","server_revision":7,"cursor":12}}])"},
    {"conflict_array_short", read_bytes<Results>, R"([{"conflict":["o1",7]}])",
     "err:invalid length 2, expected struct variant PushItemResult::Conflict with 3 elements at line 1 column 21"},
    {"applied_array_short", read_bytes<Results>, R"([{"applied":["o1"]}])",
     "err:invalid length 1, expected struct variant PushItemResult::Applied with 2 elements at line 1 column 18"},
    {"bare_known_name", read_bytes<Results>, R"(["applied"])",
     "err:invalid type: unit variant, expected struct variant at line 1 column 11"},
    {"bare_unknown_name", read_bytes<Results>, R"(["accepted"])",
     "err:unknown variant `accepted`, expected one of `applied`, `already_applied`, `conflict` at line 1 column 11"},
    {"unknown_choice_key", read_bytes<Results>, R"([{"rejected":{"object_id":"x","cursor":5}}])",
     "err:unknown variant `rejected`, expected one of `applied`, `already_applied`, `conflict` at line 1 column 12"},
    {"second_key_after_the_choice", read_bytes<Results>, R"([{"applied": {"object_id": "x", "cursor": 5}, "cursor": 6}])",
     "err:expected value at line 1 column 44"},
    {"choice_record_null", read_bytes<Results>, R"([{"already_applied": null}])",
     "err:invalid type: null, expected struct variant PushItemResult::AlreadyApplied at line 1 column 25"},
    {"choice_record_number", read_bytes<Results>, R"([{"conflict":7}])",
     "err:invalid type: integer `7`, expected struct variant PushItemResult::Conflict at line 1 column 14"},
    {"number_is_no_result", read_bytes<Results>, R"([5])", "err:expected value at line 1 column 2"},
    {"negative_server_revision", read_bytes<Results>, R"([{"conflict":{"object_id":"x","server_revision":-1,"cursor":3}}])",
     "err:invalid value: integer `-1`, expected u64 at line 1 column 50"},
    {"negative_cursor_accepted", read_bytes<Results>, R"([{"applied":{"object_id":"x","cursor":-1}}])",
     R"(ok:[{"applied":{"object_id":"x","cursor":-1}}])"},
    {"missing_field_of_the_choice", read_bytes<Results>, R"([{"conflict":{"object_id":"x","cursor":3}}])",
     "err:missing field `server_revision` at line 1 column 41"},
    {"camel_case_key_is_unknown", read_bytes<Results>, R"([{"applied":{"objectId":"x","cursor":3}}])",
     "err:missing field `object_id` at line 1 column 39"},
};
// The last argument generates the test names. gtest requires these to be unique within one
// instantiation and to consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Push, ReplyRead, ::testing::ValuesIn(kPushCases), json::testing::case_name);

// This is a macro because adjacent string literals are joined at compile time, which a named
// constant would not allow. It stands in both inputs and expected outputs, so it must already be
// in written form: keys in output order, times in UTC with Z, and the null revokedAt spelled out.
// Its length matters too: the é takes two bytes in UTF-8, making the record 272 bytes, and
// "registration_array_short" expects its error at column 1 + 272 + 6 = 279. Editing the text moves
// that column.
#define MACBOOK                                                                                                         \
  R"({"deviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60718","displayName":"MacBook Air de Léa","platform":"macos",)"       \
  R"("appVersion":"0.9.4","schemaVersion":1,"createdAt":"2025-01-12T10:04:11.250Z","lastSeenAt":"2025-03-01T08:30:00Z",)" \
  R"("revokedAt":null,"ackCursor":1842,"isCurrent":false})"

// A platform may be a bare name or an object such as {"linux":null}, and is written as the name.
// Times with an offset are converted to UTC, so 18:00:00+01:00 comes out as 17:00:00Z. A missing
// revokedAt is read as null, but a missing ackCursor is an error. "unknown" is a platform in its
// own right, whereas an unlisted name such as "tvos" fails the entire list, not just its device. A
// wrong value ends the reading at once, which is why rows such as "schema_version_above_u16" can
// leave out the other fields.
const ReadCase kDeviceCases[] = {
    {"device_list", read_bytes<DeviceListResponse>,
     R"({"protocolVersion":1,"devices":[)" MACBOOK R"(,
        {"deviceId":"01954a00-1111-7222-8333-944455566677","displayName":"thinkpad","platform":{"linux":null},"appVersion":"0.9.5",
         "schemaVersion":1,"createdAt":"2025-02-20T18:00:00+01:00","lastSeenAt":"2025-03-01T09:30:00+01:00","ackCursor":1844,"isCurrent":true}]})",
     R"(ok:{"protocolVersion":1,"devices":[)" MACBOOK R"(,{"deviceId":"01954a00-1111-7222-8333-944455566677","displayName":"thinkpad","platform":"linux","appVersion":"0.9.5","schemaVersion":1,"createdAt":"2025-02-20T17:00:00Z","lastSeenAt":"2025-03-01T08:30:00Z","revokedAt":null,"ackCursor":1844,"isCurrent":true}]})"},
    {"revoked_device", read_bytes<DeviceSummary>,
     R"(["d","Pixel","android","0.9.0",1,"2025-01-01T00:00:00Z","2025-02-01T00:00:00Z","2025-02-02T12:00:00Z",-1,false])",
     R"(ok:{"deviceId":"d","displayName":"Pixel","platform":"android","appVersion":"0.9.0","schemaVersion":1,"createdAt":"2025-01-01T00:00:00Z","lastSeenAt":"2025-02-01T00:00:00Z","revokedAt":"2025-02-02T12:00:00Z","ackCursor":-1,"isCurrent":false})"},
    {"unknown_platform_fails_the_list", read_bytes<DeviceListResponse>,
     R"({"protocolVersion":1,"devices":[{"deviceId":"d","displayName":"TV","platform":"tvos"}]})",
     "err:unknown variant `tvos`, expected one of `ios`, `macos`, `windows`, `linux`, `android`, `unknown` at line 1 column 84"},
    {"unknown_is_a_platform", read_bytes<DeviceSummary>,
     R"({"deviceId":"d","displayName":"?","platform":"unknown","appVersion":"1","schemaVersion":1,"createdAt":"2025-01-01T00:00:00Z","lastSeenAt":"2025-01-01T00:00:00Z","ackCursor":0,"isCurrent":false})",
     R"(ok:{"deviceId":"d","displayName":"?","platform":"unknown","appVersion":"1","schemaVersion":1,"createdAt":"2025-01-01T00:00:00Z","lastSeenAt":"2025-01-01T00:00:00Z","revokedAt":null,"ackCursor":0,"isCurrent":false})"},
    {"without_ack_cursor", read_bytes<DeviceSummary>,
     R"({"deviceId":"d","displayName":"?","platform":"ios","appVersion":"1","schemaVersion":1,"createdAt":"2025-01-01T00:00:00Z","lastSeenAt":"2025-01-01T00:00:00Z","isCurrent":false})",
     "err:missing field `ackCursor` at line 1 column 175"},
    {"schema_version_above_u16", read_bytes<DeviceSummary>, R"({"schemaVersion":70000})",
     "err:invalid value: integer `70000`, expected u16 at line 1 column 22"},
    {"last_seen_as_number", read_bytes<DeviceSummary>, R"({"lastSeenAt":1740817800})",
     "err:invalid type: integer `1740817800`, expected an RFC 3339 formatted date and time string at line 1 column 24"},
    {"last_seen_unparsable", read_bytes<DeviceSummary>, R"({"lastSeenAt":"2025-03-01 08:30"})",
     "err:premature end of input at line 1 column 32"},
    {"devices_null", read_bytes<DeviceListResponse>, R"({"protocolVersion":1,"devices":null})",
     "err:invalid type: null, expected a sequence at line 1 column 35"},
    {"registration", read_bytes<DeviceRegistrationResponse>, R"({"device":)" MACBOOK R"(,"latestCursor":1844,"keyEpoch":2})",
     R"(ok:{"device":)" MACBOOK R"(,"latestCursor":1844,"keyEpoch":2})"},
    {"registration_array_short", read_bytes<DeviceRegistrationResponse>, R"([)" MACBOOK R"(,1844])",
     "err:invalid length 2, expected struct DeviceRegistrationResponse with 3 elements at line 1 column 279"},
    {"registration_key_epoch_negative", read_bytes<DeviceRegistrationResponse>, R"({"keyEpoch":-2})",
     "err:invalid value: integer `-2`, expected u32 at line 1 column 14"},
};
// Instantiates the same fixture again under another prefix, which keeps the generated test names
// apart from those of the push table.
INSTANTIATE_TEST_SUITE_P(Devices, ReplyRead, ::testing::ValuesIn(kDeviceCases), json::testing::case_name);

// Three parts fit the sizes: 20971712 bytes hold two full parts of 8388608 and a shorter third of
// 4194496. Reading checks types and ranges of integers but not their meaning, so a part with
// number 0, size 0 and empty texts is accepted at this level. 2147483648 is one more than an i32
// can hold. The etag includes its own quotation marks, which must survive as escapes. White space
// after the record is allowed, but a second value is refused at its first byte, column 119.
const ReadCase kUploadSessionCases[] = {
    {"resumed_session", read_bytes<AssetUploadSessionResponse>,
     R"({"protocolVersion":1,"assetId":"01954b10-aaaa-7bbb-8ccc-ddddeeeeffff","encryptedSize":20971712,"partSize":8388608,"partCount":3,
        "completed":false,"completedParts":[{"partNumber":1,"sizeBytes":8388608,"etag":"\"a54357aff0632cce46d942af68356b38\"",
        "checksumSha256Base64":"n4bQgYhMfWWaL+qgxVrQFaO/TxsrC4Is0V1sFbDwCgg="}]})",
     R"(ok:{"protocolVersion":1,"assetId":"01954b10-aaaa-7bbb-8ccc-ddddeeeeffff","encryptedSize":20971712,"partSize":8388608,"partCount":3,"completed":false,"completedParts":[{"partNumber":1,"sizeBytes":8388608,"etag":"\"a54357aff0632cce46d942af68356b38\"","checksumSha256Base64":"n4bQgYhMfWWaL+qgxVrQFaO/TxsrC4Is0V1sFbDwCgg="}]})"},
    {"zero_part_read_for_validation", read_bytes<std::vector<AssetCompletedPart>>, R"([[0,0,"",""]])",
     R"(ok:[{"partNumber":0,"sizeBytes":0,"etag":"","checksumSha256Base64":""}])"},
    {"part_number_above_i32", read_bytes<std::vector<AssetCompletedPart>>, R"([{"partNumber":2147483648}])",
     "err:invalid value: integer `2147483648`, expected i32 at line 1 column 25"},
    {"part_without_checksum", read_bytes<std::vector<AssetCompletedPart>>, R"([{"partNumber":1,"sizeBytes":5,"etag":"e"}])",
     "err:missing field `checksumSha256Base64` at line 1 column 42"},
    {"part_array_short", read_bytes<std::vector<AssetCompletedPart>>, R"([[1,5,"e"]])",
     "err:invalid length 3, expected struct AssetCompletedPart with 4 elements at line 1 column 10"},
    {"negative_size", read_bytes<std::vector<AssetCompletedPart>>, R"([{"partNumber":1,"sizeBytes":-5}])",
     "err:invalid value: integer `-5`, expected u64 at line 1 column 31"},
    {"completed_parts_null", read_bytes<AssetUploadSessionResponse>,
     R"({"protocolVersion":1,"assetId":"a","encryptedSize":1,"partSize":1,"partCount":1,"completed":true,"completedParts":null})",
     "err:invalid type: null, expected a sequence at line 1 column 118"},
    {"followed_by_a_second_value", read_bytes<AssetUploadSessionResponse>,
     R"({"protocolVersion":1,"assetId":"a","encryptedSize":1,"partSize":1,"partCount":1,"completed":true,"completedParts":[]} {})",
     "err:trailing characters at line 1 column 119"},
};
// Rows added to the table above are picked up by ValuesIn without any change here.
INSTANTIATE_TEST_SUITE_P(UploadSession, ReplyRead, ::testing::ValuesIn(kUploadSessionCases), json::testing::case_name);

}  // namespace
}  // namespace orlix::sync
