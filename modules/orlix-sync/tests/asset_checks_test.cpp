/*
 * Pins the byte layout of the audio container header and the rules by which manifests and upload
 * sessions are accepted. The validation tests are tables: each case starts from a fresh valid
 * object, applies one change and compares the outcome of validate(). A case name shown by
 * SCOPED_TRACE tells which row failed. The sizes are chosen to agree with each other, so a change
 * to one number usually calls for recalculating its neighbours.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "crypto_test_support.h"
#include "orlix/core/base64.h"
#include "orlix/sync/asset.h"
#include "orlix/sync/asset_container.h"

namespace orlix::sync {
namespace {

using testing::to_hex;

constexpr const char* kAssetId = "0190a6d2-9000-7000-8000-00000000c0de";

Expected<void, SyncCryptoError> ok() { return {}; }

// ASSERT_EQ leaves this helper on a mismatch, so error() is read only when both sides hold an
// error. It does not end the calling test, which goes on with its next case.
void expect_same(const Expected<void, SyncCryptoError>& actual, const Expected<void, SyncCryptoError>& expected) {
  ASSERT_EQ(actual.has_value(), expected.has_value());
  if (!expected) {
    EXPECT_EQ(actual.error(), expected.error());
  }
}

TEST(AssetContainerLayout, HeaderAndChunkAssociatedData) {
  const UuidBytes id = *parse_uuid_bytes(kAssetId);
  // The epoch has four different bytes, so a wrong byte order would show. The header comes to 12 +
  // 2 + 16 + 4 + 4 + 8 = 46 bytes.
  const asset::FixedHeader header = asset::fixed_header(id, 0x01020304, 8'388'608, 10'000'000);
  EXPECT_EQ(to_hex(header),
            "4f524c49582d415544494f00"   // "ORLIX-AUDIO" and a zero byte
            "0001"                       // format version
            "0190a6d2900070008000""00000000c0de"  // asset id
            "01020304"                   // key epoch
            "00800000"                   // chunk size
            "0000000000989680");         // plaintext size
  // The second chunk, index 1, holds the rest: 10,000,000 - 8,388,608 = 1,611,392, or 0x189680.
  // Its associated data is the whole header followed by index and length, four bytes each.
  const asset::ChunkAad aad = asset::chunk_aad(header, 1, 1'611'392);
  EXPECT_EQ(to_hex(aad), to_hex(header) + "00000001" + "00189680");
}

// The expected text contains the C library's wording and the number 2 of ENOENT, so it depends on
// a platform that uses both.
TEST(AssetContainerLayout, FileFailuresCarryTheSystemText) {
  EXPECT_EQ(asset::io_error(std::make_error_code(std::errc::no_such_file_or_directory)),
            SyncCryptoError::io("No such file or directory (os error 2)"));
}

// The valid starting point. Its encrypted size is 10,000,000 + 2 * 48 + 46 = 10,000,142; the
// digests merely have the right form.
AudioAssetManifest ten_million_bytes() {
  return AudioAssetManifest{
      .asset_id = kAssetId,
      .format_version = 1,
      .key_epoch = 3,
      .plaintext_size = 10'000'000,
      .encrypted_size = 10'000'142,
      .chunk_size = 8'388'608,
      .chunk_count = 2,
      .plaintext_sha256 = std::string(64, 'a'),
      .ciphertext_sha256 = std::string(64, 'b'),
      .original_file_extension = "wav",
  };
}

// The manifest of `plaintext` bytes in chunks of `chunk_size`, counts and sizes consistent.
void resize(AudioAssetManifest& m, std::uint64_t plaintext, std::uint32_t chunk_size) {
  // Adjusts all four dependent fields together, so that a case about chunk size fails on its bound
  // and not on a count that no longer fits. The chunk_size_0 case sets its field directly and does
  // not come through here.
  m.plaintext_size = plaintext;
  m.chunk_size = chunk_size;
  m.chunk_count = static_cast<std::uint32_t>(asset::chunk_count(plaintext, chunk_size));
  // Adds 48 bytes for each chunk and the 46 of the fixed header. For 200,000 bytes in chunks of
  // 65,536 that is four chunks and 200,238 bytes. Widening the count first keeps the product in 64
  // bits.
  m.encrypted_size = plaintext + 48 * std::uint64_t{m.chunk_count} + 46;
}

TEST(AudioAssetManifestValidate, ChecksInOrderFirstFailureDecides) {
  using M = AudioAssetManifest;
  struct Case {
    const char* name;
    std::function<void(M&)> change;
    Expected<void, SyncCryptoError> expected;
  };
  // The chunk size bounds are inclusive, 65,536 to 67,108,864, and are tested one step to either
  // side. In the case with too many chunks, 2^40 / 16 gives 2^36 chunks; expecting PayloadTooLarge
  // although the format version is wrong too proves that the count is checked earlier.
  const Case cases[] = {
      {"ten_million_bytes_in_two_chunks", [](M&) {}, ok()},
      {"empty_recording", [](M& m) { resize(m, 0, 8'388'608); }, ok()},
      {"smallest_chunks", [](M& m) { resize(m, 200'000, 65'536); }, ok()},
      {"largest_chunks", [](M& m) { resize(m, 200'000'000, 67'108'864); }, ok()},
      {"chunks_too_small", [](M& m) { resize(m, 200'000, 65'535); }, SyncCryptoError::InvalidAsset},
      {"chunks_too_large", [](M& m) { resize(m, 200'000'000, 67'108'865); }, SyncCryptoError::InvalidAsset},
      {"chunk_size_0", [](M& m) { m.chunk_size = 0; }, SyncCryptoError::InvalidAsset},
      {"too_many_chunks_before_other_checks",
       [](M& m) { m.plaintext_size = std::uint64_t{1} << 40, m.chunk_size = 16, m.format_version = 9; },
       SyncCryptoError::PayloadTooLarge},
      {"asset_id_before_everything", [](M& m) { m.asset_id = "asset", m.chunk_size = 0; },
       SyncCryptoError::InvalidAsset},
      {"asset_id_in_braces", [](M& m) { m.asset_id = "{0190a6d2-9000-7000-8000-00000000c0de}"; }, ok()},
      {"format_version_2", [](M& m) { m.format_version = 2; }, SyncCryptoError::InvalidAsset},
      {"key_epoch_0", [](M& m) { m.key_epoch = 0; }, SyncCryptoError::InvalidAsset},
      {"chunk_count_off", [](M& m) { m.chunk_count = 3; }, SyncCryptoError::InvalidAsset},
      {"encrypted_size_off", [](M& m) { m.encrypted_size = 10'000'141; }, SyncCryptoError::InvalidAsset},
      {"upper_case_digests", [](M& m) { m.plaintext_sha256 = m.ciphertext_sha256 = std::string(64, 'F'); }, ok()},
      {"plaintext_digest_of_63", [](M& m) { m.plaintext_sha256.pop_back(); }, SyncCryptoError::InvalidAsset},
      {"ciphertext_digest_not_hex", [](M& m) { m.ciphertext_sha256.back() = 'z'; }, SyncCryptoError::InvalidAsset},
      {"extension_absent", [](M& m) { m.original_file_extension.reset(); }, ok()},
      {"extension_of_12", [](M& m) { m.original_file_extension = "abcdefghij12"; }, ok()},
      {"extension_of_13", [](M& m) { m.original_file_extension = "abcdefghij123"; }, SyncCryptoError::InvalidAsset},
      {"extension_empty", [](M& m) { m.original_file_extension = ""; }, SyncCryptoError::InvalidAsset},
      {"extension_with_dot", [](M& m) { m.original_file_extension = "a.b"; }, SyncCryptoError::InvalidAsset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so no change carries over to the next one.
    AudioAssetManifest manifest = ten_million_bytes();
    c.change(manifest);
    expect_same(manifest.validate(), c.expected);
  }
}

// The checksum is the base64 text of 32 equal bytes, 44 characters with one "=" at the end. Its
// value is not tied to any content; only its form matters here.
AssetCompletedPart part(std::int32_t number, std::uint64_t size, std::string etag = "\"etag\"") {
  return {number, size, std::move(etag), base64::encode(std::vector<std::uint8_t>(32, 7))};
}

TEST(AssetUploadSessionValidate, PartsMustFitTheSession) {
  using S = AssetUploadSessionResponse;
  struct Case {
    const char* name;
    std::function<void(S&)> change;
    bool accepted;
  };
  // The session splits 10,000,142 bytes into a part of 5,242,880 and a rest of 4,757,262, so the
  // size expected depends on the part number. Numbers start at 1, may come in any order and may
  // not repeat. An unfinished session may list any subset, but a completed one must list every
  // part. At the limits, the other numbers still agree: one byte over fifty gibibytes would fit
  // into 10,000 parts of 5,368,710, and 10,001 bytes do make 10,001 parts of one byte, so just the
  // limit itself can refuse.
  const Case cases[] = {
      {"fresh_session", [](S&) {}, true},
      {"second_part_is_the_rest", [](S& s) { s.completed_parts = {part(2, 4'757'262)}; }, true},
      {"second_part_full_size", [](S& s) { s.completed_parts = {part(2, 5'242'880)}; }, false},
      {"first_part_full_size", [](S& s) { s.completed_parts = {part(1, 5'242'880)}; }, true},
      {"both_parts_not_completed", [](S& s) { s.completed_parts = {part(2, 4'757'262), part(1, 5'242'880)}; }, true},
      {"both_parts_completed",
       [](S& s) { s.completed = true, s.completed_parts = {part(1, 5'242'880), part(2, 4'757'262)}; }, true},
      {"completed_without_parts", [](S& s) { s.completed = true; }, false},
      {"completed_with_one_of_two", [](S& s) { s.completed = true, s.completed_parts = {part(1, 5'242'880)}; }, false},
      {"part_3", [](S& s) { s.completed_parts = {part(3, 1)}; }, false},
      {"part_0", [](S& s) { s.completed_parts = {part(0, 5'242'880)}; }, false},
      {"part_1_twice", [](S& s) { s.completed_parts = {part(1, 5'242'880), part(1, 5'242'880)}; }, false},
      {"more_entries_than_parts",
       [](S& s) { s.completed_parts = {part(1, 5'242'880), part(2, 4'757'262), part(2, 4'757'262)}; }, false},
      {"part_count_3", [](S& s) { s.part_count = 3; }, false},
      {"etag_of_spaces", [](S& s) { s.completed_parts = {part(1, 5'242'880, "   ")}; }, false},
      {"etag_of_256", [](S& s) { s.completed_parts = {part(1, 5'242'880, std::string(256, 'e'))}; }, true},
      {"etag_of_257", [](S& s) { s.completed_parts = {part(1, 5'242'880, std::string(257, 'e'))}; }, false},
      {"checksum_unpadded",
       [](S& s) {
         s.completed_parts = {part(1, 5'242'880)};
         // Removes the single "=", leaving all 32 bytes readable but the padding incomplete.
         s.completed_parts[0].checksum_sha256_base64.pop_back();
       },
       false},
      {"checksum_of_31_bytes",
       [](S& s) {
         s.completed_parts = {part(1, 5'242'880)};
         // 31 bytes also encode to 44 characters, so a check of the text length alone would not
         // catch this.
         s.completed_parts[0].checksum_sha256_base64 = base64::encode(std::vector<std::uint8_t>(31, 7));
       },
       false},
      {"checksum_url_safe",
       [](S& s) {
         s.completed_parts = {part(1, 5'242'880)};
         // Bytes of 0xfb encode as "+/v7" repeated, which provides the plus signs to replace; the
         // usual sevens encode as "BwcH" and would leave the text unchanged.
         s.completed_parts[0].checksum_sha256_base64 = base64::encode(std::vector<std::uint8_t>(32, 0xfb));
         std::replace(s.completed_parts[0].checksum_sha256_base64.begin(),
                      s.completed_parts[0].checksum_sha256_base64.end(), '+', '-');
       },
       false},
      {"protocol_2", [](S& s) { s.protocol_version = 2; }, false},
      {"asset_id_not_uuid", [](S& s) { s.asset_id = "asset"; }, false},
      {"encrypted_size_0", [](S& s) { s.encrypted_size = 0; }, false},
      {"fifty_gibibytes",
       [](S& s) { s.encrypted_size = 53'687'091'200, s.part_count = 10'000, s.part_size = 5'368'710; }, true},
      {"over_fifty_gibibytes",
       [](S& s) { s.encrypted_size = 53'687'091'201, s.part_count = 10'000, s.part_size = 5'368'710; }, false},
      {"part_size_0", [](S& s) { s.part_size = 0; }, false},
      {"part_count_0", [](S& s) { s.part_count = 0; }, false},
      {"10001_parts", [](S& s) { s.encrypted_size = 10'001, s.part_size = 1, s.part_count = 10'001; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The valid session before each change: two parts, none uploaded yet.
    AssetUploadSessionResponse session{.protocol_version = 1,
                                       .asset_id = kAssetId,
                                       .encrypted_size = 10'000'142,
                                       .part_size = 5'242'880,
                                       .part_count = 2,
                                       .completed = false,
                                       .completed_parts = {}};
    c.change(session);
    // Every refusal in this table is expected to be InvalidAsset, so a plain flag per case is
    // enough.
    expect_same(session.validate(), c.accepted ? ok() : SyncCryptoError::InvalidAsset);
  }
}

}  // namespace
}  // namespace orlix::sync
