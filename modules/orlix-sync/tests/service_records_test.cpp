/*
 * Pins the JSON that the sync service exchanges: request bodies are built and compared with their
 * full written text, and replies are read and written back through a table of cases. Requests
 * check key names, key order and integer limits, since the comparison is made on strings. Replies
 * check which fields are required, which extras are skipped and where an error is reported. The
 * stored device identity belongs to both groups, being written in the first test and read in the
 * second.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "orlix/json/convert.h"
#include "orlix/json/testing/read_case.h"
#include "orlix/sync/asset_requests.h"
#include "orlix/sync/device_summary.h"
#include "orlix/sync/pull_response.h"
#include "orlix/sync/push_response.h"
#include "orlix/sync/realm_records.h"
#include "orlix/sync/stored_device_identity.h"

namespace orlix::sync {
namespace {

using namespace std::chrono_literals;
using json::testing::ReadCase;
using json::testing::read_bytes;
using json::testing::read_text;

// These values also appear spelled out inside the expected literals below, so a change here has to
// be repeated there.
constexpr const char* kDevice = "01953f10-2c4d-7e88-a1b2-c3d4e5f60718";
constexpr const char* kAsset = "01954b10-aaaa-7bbb-8ccc-ddddeeeeffff";
// 1 March 2025, 08:30 UTC. It has no fraction of a second, and the written form shows none:
// "2025-03-01T08:30:00Z".
const time::Timestamp kAt = time::Timestamp(std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + 8h + 30min);

TEST(SyncRequestBodies, KeysInOrderAndIntegersAsNumbers) {
  struct Case {
    const char* name;
    // Filled while the table is being built, so records of unrelated types can share one table and
    // the loop has only strings to compare.
    std::string written;
    const char* expected;
  };
  // The first braces are the header, the second the nonce, ciphertext and digest; both are written
  // as one flat object. The values are positional, and after the kind come schemaVersion 1,
  // baseRevision 0, revision 1 and keyEpoch 2. Swapping two of these would still compile and would
  // show only in the "push" text.
  const SyncEnvelope envelope{{1, "obj-1", SyncObjectKind::Task, 1, 0, 1, 2, kDevice, kAt, true}, {"n", "c", "h"}};
  // Several rows use the largest value of their type: 4294967295 for the 32-bit keyEpoch,
  // 9223372036854775807 for the signed cursor and 18446744073709551615 for the unsigned
  // encryptedSize. They must appear as plain digits; passing through a double would round the last
  // two, as it is exact only up to 2^53. Quotation marks inside texts are escaped, while the slash
  // in "n4bQ+/==" is not. Revocation and rotation name the sender currentDeviceId, where the other
  // requests use deviceId. An empty item list is still written as [].
  const Case cases[] = {
      {"pull", json::to_text(PullRequest{1, kDevice, -1, 100}),
       R"({"protocolVersion":1,"deviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60718","afterCursor":-1,"limit":100})"},
      {"push", json::to_text(PushRequest{1, kDevice, "01954a3c-0000-7000-8000-000000000001", {envelope}}),
       R"({"protocolVersion":1,"deviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60718",)"
       R"("idempotencyKey":"01954a3c-0000-7000-8000-000000000001","items":[{"protocolVersion":1,"objectId":"obj-1",)"
       R"("kind":"task","schemaVersion":1,"baseRevision":0,"revision":1,"keyEpoch":2,)"
       R"("deviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60718","modifiedAt":"2025-03-01T08:30:00Z","deleted":true,)"
       R"("nonce":"n","ciphertext":"c","ciphertextSha256":"h"}]})"},
      {"push_of_nothing", json::to_text(PushRequest{1, "d", "k", {}}),
       R"({"protocolVersion":1,"deviceId":"d","idempotencyKey":"k","items":[]})"},
      {"registration",
       json::to_text(DeviceRegistrationRequest{1, kDevice, "Desk \"B\"", DevicePlatform::Linux, "0.4.1", 1, 4294967295U,
                                               std::string(64, 'c'), std::string(43, 'P')}),
       R"({"protocolVersion":1,"deviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60718","displayName":"Desk \"B\"",)"
       R"("platform":"linux","appVersion":"0.4.1","schemaVersion":1,"keyEpoch":4294967295,)"
       R"("keyCommitment":"cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",)"
       R"("authPublicKey":"PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP"})"},
      {"revocation", json::to_text(DeviceRevocationRequest{1, kDevice, 3, "ab"}),
       R"({"protocolVersion":1,"currentDeviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60718","newKeyEpoch":3,)"
       R"("newKeyCommitment":"ab"})"},
      {"acknowledgement", json::to_text(SyncAckRequest{1, kDevice, 9223372036854775807}),
       R"({"protocolVersion":1,"deviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60718","cursor":9223372036854775807})"},
      {"rotation_finalisation", json::to_text(FinalizeKeyRotationRequest{1, kDevice, 5}),
       R"({"protocolVersion":1,"currentDeviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60718","keyEpoch":5})"},
      {"upload_session", json::to_text(AssetUploadSessionRequest{1, kDevice, kAsset, 18446744073709551615ULL, "ff"}),
       R"({"protocolVersion":1,"deviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60718",)"
       R"("assetId":"01954b10-aaaa-7bbb-8ccc-ddddeeeeffff","encryptedSize":18446744073709551615,)"
       R"("ciphertextSha256":"ff"})"},
      {"upload_completion", json::to_text(AssetUploadCompleteRequest{1, kDevice}),
       R"({"protocolVersion":1,"deviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60718"})"},
      {"part_authorisation", json::to_text(AssetPartAuthorizeRequest{1, kDevice, 8388608, "n4bQ+/=="}),
       R"({"protocolVersion":1,"deviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60718","sizeBytes":8388608,)"
       R"("checksumSha256Base64":"n4bQ+/=="})"},
      {"part_completion", json::to_text(AssetPartCompleteRequest{1, kDevice, 46, "\"e1\"", "n4bQ+/=="}),
       R"({"protocolVersion":1,"deviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60718","sizeBytes":46,"etag":"\"e1\"",)"
       R"("checksumSha256Base64":"n4bQ+/=="})"},
      {"stored_identity", json::to_text(StoredDeviceIdentity{1, kDevice, std::string(43, 'k')}),
       R"({"version":1,"deviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60718",)"
       R"("signingKey":"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.written, c.expected);
  }
}

// gtest tells suites apart by name, so this fixture and ReplyRead can share a test binary only
// because their names differ.
class ServiceReplyRead : public ::testing::TestWithParam<ReadCase> {};
// Success and failure go through the same comparison, because the reader turns both into text.
TEST_P(ServiceReplyRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// Starts in the middle of an object and ends with its closing brace, so it is valid only after a
// literal that opens the object and ends in a comma. Sharing it keeps the common fields of input
// and expected output identical.
#define STATUS_TAIL \
  R"("realmExists":true,"keyEpoch":2,"rotationPending":false,"rotationOwnedByDevice":false,"latestCursor":10,"ackCursor":9})"
// Equals the input of the "status" row without serverTime, which shows that the unknown key is
// dropped on reading.
#define STATUS_WRITTEN \
  R"({"protocolVersion":1,"available":true,"deviceRegistered":true,"deviceRevoked":false,"deviceRequiresRecovery":false,)" STATUS_TAIL
// Used both as input and as expected output, so it has to match the written form exactly,
// including the empty headers object and the time in UTC.
#define AUTHORIZATION \
  R"({"protocolVersion":1,"method":"GET","url":"https://store.example/a?sig=1","headers":{},"expiresAt":"2025-03-01T08:45:00Z"})"

// Unknown keys such as "lag", "ttl" or "label" are skipped, but a repeated known key is an error,
// reported at the end of the second key (column 46) before its value is read. A missing field is
// reported at the closing brace, as at column 28 for an identity without signingKey. The array
// form depends on the type: [1,42] is an acknowledgement, while a download must be an object and
// an array is refused at column 0, before anything is consumed. Offsets become UTC: 10:30:00+02:00
// is written as 08:30:00Z.
const ReadCase kReplyCases[] = {
    {"status", read_bytes<SyncStatusResponse>,
     R"({"protocolVersion":1,"available":true,"deviceRegistered":true,"deviceRevoked":false,"deviceRequiresRecovery":false,)"
     R"("serverTime":"2025-03-01T08:30:00Z",)" STATUS_TAIL,
     "ok:" STATUS_WRITTEN},
    {"status_without_recovery_flag", read_bytes<SyncStatusResponse>,
     R"({"protocolVersion":1,"available":true,"deviceRegistered":true,"deviceRevoked":false,)" STATUS_TAIL,
     "err:missing field `deviceRequiresRecovery` at line 1 column 202"},
    {"status_with_negative_epoch", read_bytes<SyncStatusResponse>, R"({"keyEpoch":-1})",
     "err:invalid value: integer `-1`, expected u32 at line 1 column 14"},
    {"revocation", read_bytes<DeviceRevocationResponse>,
     R"({"protocolVersion":1,"deviceId":"d2","revokedAt":"2025-03-01T10:30:00+02:00","keyEpoch":3,"rotationPending":true,"x":{}})",
     R"(ok:{"protocolVersion":1,"deviceId":"d2","revokedAt":"2025-03-01T08:30:00Z","keyEpoch":3,"rotationPending":true})"},
    {"revocation_without_revoked_at", read_bytes<DeviceRevocationResponse>,
     R"({"protocolVersion":1,"deviceId":"d2","keyEpoch":3,"rotationPending":true})",
     "err:missing field `revokedAt` at line 1 column 73"},
    {"cloud_data_deletion", read_bytes<DeleteCloudDataResponse>, R"({"deleted":true,"protocolVersion":1,"at":null})",
     R"(ok:{"protocolVersion":1,"deleted":true})"},
    {"cloud_data_deletion_without_flag", read_bytes<DeleteCloudDataResponse>, R"({"protocolVersion":1})",
     "err:missing field `deleted` at line 1 column 21"},
    {"acknowledgement", read_bytes<SyncAckResponse>, R"([1,42])", R"(ok:{"protocolVersion":1,"ackCursor":42})"},
    {"acknowledgement_extra_member", read_bytes<SyncAckResponse>, R"({"protocolVersion":1,"ackCursor":42,"lag":0})",
     R"(ok:{"protocolVersion":1,"ackCursor":42})"},
    {"acknowledgement_without_cursor", read_bytes<SyncAckResponse>, R"({"protocolVersion":1})",
     "err:missing field `ackCursor` at line 1 column 21"},
    {"acknowledgement_cursor_twice", read_bytes<SyncAckResponse>, R"({"ackCursor":1,"protocolVersion":1,"ackCursor":2})",
     "err:duplicate field `ackCursor` at line 1 column 46"},
    {"rotation_finalised", read_bytes<FinalizeKeyRotationResponse>,
     R"({"protocolVersion":1,"keyEpoch":5,"rotationPending":false,"finalizedAt":"x"})",
     R"(ok:{"protocolVersion":1,"keyEpoch":5,"rotationPending":false})"},
    {"rotation_finalised_without_pending", read_bytes<FinalizeKeyRotationResponse>, R"({"protocolVersion":1,"keyEpoch":5})",
     "err:missing field `rotationPending` at line 1 column 34"},
    {"download", read_bytes<AssetDownloadResponse>,
     R"({"protocolVersion":1,"assetId":"a","ciphertextSha256":"h","encryptedSize":94,"ttl":60,"authorization":)" AUTHORIZATION "}",
     R"(ok:{"protocolVersion":1,"assetId":"a","ciphertextSha256":"h","encryptedSize":94,"authorization":)" AUTHORIZATION "}"},
    {"download_without_authorization", read_bytes<AssetDownloadResponse>,
     R"({"protocolVersion":1,"assetId":"a","ciphertextSha256":"h","encryptedSize":94})",
     "err:missing field `authorization` at line 1 column 77"},
    {"download_as_array", read_bytes<AssetDownloadResponse>, R"([1,"a","h",94,)" AUTHORIZATION "]",
     "err:invalid type: sequence, expected struct AssetDownloadResponse at line 1 column 0"},
    {"asset_deletion", read_bytes<DeleteAssetResponse>, R"({"protocolVersion":1,"assetId":"a","deleted":true,"bytes":9})",
     R"(ok:{"protocolVersion":1,"assetId":"a","deleted":true})"},
    {"asset_deletion_without_id", read_bytes<DeleteAssetResponse>, R"({"protocolVersion":1,"deleted":true})",
     "err:missing field `assetId` at line 1 column 36"},
    {"stored_identity_in_array_form", read_text<StoredDeviceIdentity>, R"( [1,"d","k"] )",
     R"(ok:{"version":1,"deviceId":"d","signingKey":"k"})"},
    {"stored_identity_extra_key", read_text<StoredDeviceIdentity>,
     R"({"version":1,"deviceId":"d","signingKey":"k","label":"old"})", R"(ok:{"version":1,"deviceId":"d","signingKey":"k"})"},
    {"stored_identity_without_key", read_text<StoredDeviceIdentity>, R"({"version":1,"deviceId":"d"})",
     "err:missing field `signingKey` at line 1 column 28"},
    {"stored_identity_then_text", read_text<StoredDeviceIdentity>, R"({"version":1,"deviceId":"d","signingKey":"k"}x)",
     "err:trailing characters at line 1 column 46"},
    {"pull_request_reads_back", read_bytes<PullRequest>, R"({"limit":100,"afterCursor":7,"deviceId":"d","protocolVersion":1})",
     R"(ok:{"protocolVersion":1,"deviceId":"d","afterCursor":7,"limit":100})"},
    {"pull_limit_above_u16", read_bytes<PullRequest>, R"({"limit":65536})",
     "err:invalid value: integer `65536`, expected u16 at line 1 column 14"},
};
// Each row becomes its own test, so one failing reply does not hide the others.
INSTANTIATE_TEST_SUITE_P(Replies, ServiceReplyRead, ::testing::ValuesIn(kReplyCases), json::testing::case_name);

}  // namespace
}  // namespace orlix::sync
