/*
 * Checks the JSON readers and writers for sync records against exact text, including the wording
 * and column of parse errors. Readers take a record in array form by position, but a record is
 * written back as an object with member names, so the tables compare an input with its normal
 * form. Device lists and storage status are checked in the writing direction only.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "orlix/json/json_error.h"
#include "orlix/sync/protocol_codecs.h"
#include "orlix/sync/sync_status_records.h"

namespace orlix::sync {
namespace {

using namespace std::chrono_literals;

template <class T>
std::string render(const Result<T>& r) {
  // A success is written back as JSON, so a lost or misplaced member shows up as a text
  // difference.
  if (r) return "ok:" + json::to_text(*r);
  // The JSON error is preferred because its text holds the line and column that the tables
  // compare; the pointer is null when the failure is of another sort.
  const json::JsonError* e = r.error().json_error();
  return "err:" + (e != nullptr ? e->to_string() : r.error().to_string());
}

std::span<const std::uint8_t> bytes(std::string_view text) {
  // A view that owns nothing: the text must outlive the call, which string literals do.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The positions follow the member order of HEADER_WRITTEN. The time has an offset on purpose:
// 10:15:30+02:00 has to come back as 08:15:30Z.
#define HEADER_ARRAY R"([1,"o","note",1,0,1,2,"d","2026-03-01T10:15:30+02:00",false])"
#define HEADER_WRITTEN                                                                                                \
  R"({"protocolVersion":1,"objectId":"o","kind":"note","schemaVersion":1,"baseRevision":0,"revision":1,"keyEpoch":2,)" \
  R"("deviceId":"d","modifiedAt":"2026-03-01T08:15:30Z","deleted":false})"
#define MANIFEST_WRITTEN                                                                                         \
  R"({"assetId":"a","formatVersion":1,"keyEpoch":2,"plaintextSize":10,"encryptedSize":104,"chunkSize":65536,)" \
  R"("chunkCount":1,"plaintextSha256":"p","ciphertextSha256":"c"})"

TEST(SyncProtocolCodecs, StoredRecordsReadUnderTheirNames) {
  struct Case {
    const char* name;
    // Filled while the table is built, so the readers have already run before the loop starts and
    // the trace below covers only the comparison.
    std::string read;
    const char* expected;
  };
  // Columns show where reading stops: 4294967296 is one above the u32 range and is reported at its
  // last digit, column 42, and a repeated key at its closing quote, column 24, before its value is
  // read. A null tenth element counts as no extension, while an array of six is an error at its
  // closing bracket.
  const Case cases[] = {
      {"header_array_form_with_offset", render(json_read_sync_header(HEADER_ARRAY)), "ok:" HEADER_WRITTEN},
      {"header_key_epoch_above_u32",
       render(json_read_sync_header(R"({"protocolVersion":1,"keyEpoch":4294967296})")),
       "err:invalid value: integer `4294967296`, expected u32 at line 1 column 42"},
      {"header_revision_twice", render(json_read_sync_header(R"({"revision":1,"revision":2})")),
       "err:duplicate field `revision` at line 1 column 24"},
      {"manifest_array_form_with_extension",
       render(json_read_audio_asset_manifest(R"(["a",1,2,10,104,65536,1,"p","c","wav"])")),
       R"(ok:{"assetId":"a","formatVersion":1,"keyEpoch":2,"plaintextSize":10,"encryptedSize":104,"chunkSize":65536,)"
       R"("chunkCount":1,"plaintextSha256":"p","ciphertextSha256":"c","originalFileExtension":"wav"})"},
      {"manifest_extension_null",
       render(json_read_audio_asset_manifest(R"(["a",1,2,10,104,65536,1,"p","c",null])")), "ok:" MANIFEST_WRITTEN},
      {"manifest_array_without_chunk_count", render(json_read_audio_asset_manifest(R"(["a",1,2,10,104,65536])")),
       "err:invalid length 6, expected struct AudioAssetManifest with 10 elements at line 1 column 22"},
      {"session_array_form",
       render(json_read_asset_upload_session(bytes(R"([1,"a",46,46,1,true,[[1,46,"e","c"]]])"))),
       R"(ok:{"protocolVersion":1,"assetId":"a","encryptedSize":46,"partSize":46,"partCount":1,"completed":true,)"
       R"("completedParts":[{"partNumber":1,"sizeBytes":46,"etag":"e","checksumSha256Base64":"c"}]})"},
      {"session_followed_by_a_value", render(json_read_asset_upload_session(bytes(R"([1,"a",46,46,1,true,[]] 1)"))),
       "err:trailing characters at line 1 column 25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.read, c.expected);
  }
}

TEST(SyncProtocolCodecs, DeviceListAndStorageStatusWriters) {
  const time::Timestamp at = time::Timestamp(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + 8h);
  std::string none;
  json_write_device_summary_list(none, {});
  EXPECT_EQ(none, "[]");
  std::string listed;
  // The first device has no revocation time and must show null rather than omit the member; the
  // second was revoked at 08:00:02, two seconds after the base time.
  json_write_device_summary_list(listed, {{"d1", "Desk", DevicePlatform::Linux, "0.4", 1, at, at + 1s, std::nullopt,
                                           7, true},
                                          {"d2", "Old", DevicePlatform::Macos, "0.3", 1, at, at, at + 2s, 0, false}});
  EXPECT_EQ(listed,
            R"([{"deviceId":"d1","displayName":"Desk","platform":"linux","appVersion":"0.4","schemaVersion":1,)"
            R"("createdAt":"2026-03-01T08:00:00Z","lastSeenAt":"2026-03-01T08:00:01Z","revokedAt":null,"ackCursor":7,)"
            R"("isCurrent":true},{"deviceId":"d2","displayName":"Old","platform":"macos","appVersion":"0.3",)"
            R"("schemaVersion":1,"createdAt":"2026-03-01T08:00:00Z","lastSeenAt":"2026-03-01T08:00:00Z",)"
            R"("revokedAt":"2026-03-01T08:00:02Z","ackCursor":0,"isCurrent":false}])");

  std::string unknown;
  // An unknown status is written as the JSON value null, not as an empty string or an object of
  // zeros.
  AssetStorageStatusResponse::serialize(unknown, std::nullopt);
  EXPECT_EQ(unknown, "null");
  std::string known;
  AssetStorageStatusResponse::serialize(known, AssetStorageStatusResponse{1, false, 5, 0, 10});
  EXPECT_EQ(known, R"({"protocolVersion":1,"available":false,"usedBytes":5,"reservedBytes":0,"limitBytes":10})");
}

}  // namespace
}  // namespace orlix::sync
