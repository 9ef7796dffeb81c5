/*
 * Checks the rules a sync header and its envelope must meet, and the exact bytes a header turns
 * into. The tests start from one header that passes validation and change a field or two, so a
 * result can be traced to that change. validate() answers with the first failure in a set order;
 * canonical_aad() writes the header as bytes, with the time and the deleted flag at the end.
 * Envelope cases build on the header rules, since an envelope validates its header before its
 * payload texts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "crypto_test_support.h"
#include "orlix/core/timestamp.h"
#include "orlix/sync/protocol.h"

namespace orlix::sync {
namespace {

using testing::to_hex;

constexpr const char* kObjectId = "0190a6d2-6f00-7b12-8c3d-4e5f60718293";
constexpr const char* kDeviceId = "0190a6d2-5c3e-7a41-9f0b-3d2e1c4b5a69";
const std::string kDigest(64, 'a');

// Each call builds a new header, so a test can change its copy without touching another case. The
// time text must stay parseable, because the parse result is dereferenced straight away.
SyncHeader valid_header() {
  return SyncHeader{
      .protocol_version = 1,
      .object_id = kObjectId,
      .kind = SyncObjectKind::Note,
      .schema_version = 1,
      .base_revision = 0,
      .revision = 1,
      .key_epoch = 1,
      .device_id = kDeviceId,
      .modified_at = *time::parse_rfc3339("2025-03-01T08:15:30.123456Z"),
      .deleted = false,
  };
}

Expected<void, SyncCryptoError> ok() { return {}; }

// The ASSERT returns from this helper when one side holds a value and the other an error, so
// error() is read only when both hold one.
void expect_same(const Expected<void, SyncCryptoError>& actual, const Expected<void, SyncCryptoError>& expected) {
  ASSERT_EQ(actual.has_value(), expected.has_value());
  if (!expected) {
    EXPECT_EQ(actual.error(), expected.error());
  }
}

TEST(SyncHeaderValidate, ChecksInOrderFirstFailureDecides) {
  struct Case {
    const char* name;
    std::function<void(SyncHeader&)> change;
    Expected<void, SyncCryptoError> expected;
  };
  // base_revision must lie below revision: 0 and 1 pass, as do 4 and 5, while 5 and 5 fail and so
  // do 6 and 5. Ids pass in upper case, in braces, as a urn or without hyphens, but not with a
  // hyphen out of place. Note, Workout and Exercise are accepted kinds; the other three are
  // refused.
  const Case cases[] = {
      {"first_revision", [](SyncHeader&) {}, ok()},
      {"later_revision", [](SyncHeader& h) { h.base_revision = 4, h.revision = 5; }, ok()},
      {"protocol_2_wins_over_every_other_fault",
       [](SyncHeader& h) {
         // The other fields are made wrong too, yet the version error must win, carrying the 2 it
         // found. Moving the version check behind another one would turn this into InvalidHeader.
         h.protocol_version = 2, h.schema_version = 9, h.kind = SyncObjectKind::Settings, h.revision = 0;
         h.object_id = "x", h.device_id = "";
       },
       SyncCryptoError::unsupported_protocol_version(2)},
      {"protocol_0", [](SyncHeader& h) { h.protocol_version = 0; }, SyncCryptoError::unsupported_protocol_version(0)},
      {"schema_2", [](SyncHeader& h) { h.schema_version = 2; }, SyncCryptoError::InvalidHeader},
      {"workout", [](SyncHeader& h) { h.kind = SyncObjectKind::Workout; }, ok()},
      {"exercise", [](SyncHeader& h) { h.kind = SyncObjectKind::Exercise; }, ok()},
      {"template", [](SyncHeader& h) { h.kind = SyncObjectKind::Template; }, SyncCryptoError::InvalidHeader},
      {"settings", [](SyncHeader& h) { h.kind = SyncObjectKind::Settings; }, SyncCryptoError::InvalidHeader},
      {"audio_manifest", [](SyncHeader& h) { h.kind = SyncObjectKind::AudioManifest; },
       SyncCryptoError::InvalidHeader},
      {"base_equals_revision", [](SyncHeader& h) { h.base_revision = 5, h.revision = 5; },
       SyncCryptoError::InvalidHeader},
      {"base_above_revision", [](SyncHeader& h) { h.base_revision = 6, h.revision = 5; },
       SyncCryptoError::InvalidHeader},
      {"revision_0", [](SyncHeader& h) { h.base_revision = 0, h.revision = 0; }, SyncCryptoError::InvalidHeader},
      {"key_epoch_0", [](SyncHeader& h) { h.key_epoch = 0; }, SyncCryptoError::InvalidHeader},
      {"object_id_upper_case", [](SyncHeader& h) { h.object_id = "0190A6D2-6F00-7B12-8C3D-4E5F60718293"; }, ok()},
      {"object_id_in_braces", [](SyncHeader& h) { h.object_id = "{0190a6d2-6f00-7b12-8c3d-4e5f60718293}"; }, ok()},
      {"object_id_urn", [](SyncHeader& h) { h.object_id = "urn:uuid:0190a6d2-6f00-7b12-8c3d-4e5f60718293"; }, ok()},
      {"object_id_simple", [](SyncHeader& h) { h.object_id = "0190a6d26f007b128c3d4e5f60718293"; }, ok()},
      {"object_id_hyphen_misplaced", [](SyncHeader& h) { h.object_id = "0190a6d26-f00-7b12-8c3d-4e5f60718293"; },
       SyncCryptoError::InvalidHeader},
      {"object_id_not_hex", [](SyncHeader& h) { h.object_id = "0190a6d2-6f00-7b12-8c3d-4e5f6071829g"; },
       SyncCryptoError::InvalidHeader},
      {"device_id_empty", [](SyncHeader& h) { h.device_id = ""; }, SyncCryptoError::InvalidHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncHeader header = valid_header();
    c.change(header);
    expect_same(header.validate(), c.expected);
  }
}

TEST(SyncHeaderCanonicalBytes, MatchStoredVectors) {
  for (const auto& vector : testing::vectors()["objectKeys"]) {
    SCOPED_TRACE(vector["header"].dump());
    EXPECT_EQ(to_hex(testing::header_of(vector["header"]).canonical_aad()), vector["canonicalHex"]);
  }
}

TEST(SyncHeaderCanonicalBytes, TwoHyphenatedIdsAndNoteMake126Bytes) {
  const auto bytes = valid_header().canonical_aad();
  ASSERT_EQ(bytes.size(), 126U);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 11), std::string("ORLIX-SYNC\0", 11));
}

// validate() accepts this upper-case id, but the bytes keep its letters, so two spellings of one
// id give different bytes.
TEST(SyncHeaderCanonicalBytes, KeepIdsExactlyAsWritten) {
  SyncHeader upper = valid_header();
  upper.object_id = "0190A6D2-6F00-7B12-8C3D-4E5F60718293";
  const auto bytes = upper.canonical_aad();
  // The id text begins at offset 15, after the two length bytes at 13 and 14, and its 36
  // characters end before 51.
  EXPECT_EQ(std::string(bytes.begin() + 15, bytes.begin() + 51), upper.object_id);
  EXPECT_NE(bytes, valid_header().canonical_aad());
}

TEST(SyncHeaderCanonicalBytes, ModifiedAtIsMicrosecondsRoundedTowardsThePast) {
  struct Case {
    const char* text;
    std::int64_t micros;
  };
  // Rounding goes down, not towards zero: 1.9 microseconds after the epoch gives 1, and 0.1 before
  // it gives -1 where truncation would give 0.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"1970-01-01T00:00:00.0000019Z", 1},
      {"1969-12-31T23:59:59.5Z", -500'000},
      {"1969-12-31T23:59:59.9999999Z", -1},
      {"2025-03-01T08:15:30.123456789Z", 1'740'816'930'123'456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SyncHeader header = valid_header();
    header.modified_at = *time::parse_rfc3339(c.text);
    EXPECT_EQ(canonical_microseconds(header.modified_at), c.micros);
    const auto bytes = header.canonical_aad();
    std::uint64_t field = 0;
    // The time fills the eight bytes before the final flag byte, highest byte first. Collecting
    // them unsigned and casting afterwards restores negative values: eight 0xFF bytes become -1.
    for (std::size_t i = bytes.size() - 9; i < bytes.size() - 1; ++i) field = field << 8 | bytes[i];
    EXPECT_EQ(static_cast<std::int64_t>(field), c.micros);
  }
}

TEST(SyncHeaderCanonicalBytes, DeletedChangesOnlyTheLastByte) {
  SyncHeader deleted = valid_header();
  deleted.deleted = true;
  auto live_bytes = valid_header().canonical_aad();
  const auto deleted_bytes = deleted.canonical_aad();
  ASSERT_EQ(live_bytes.size(), deleted_bytes.size());
  EXPECT_EQ(live_bytes.back(), 0);
  EXPECT_EQ(deleted_bytes.back(), 1);
  // With the flag copied over, equality of the whole arrays proves that no earlier byte depends on
  // it.
  live_bytes.back() = 1;
  EXPECT_EQ(live_bytes, deleted_bytes);
}

// The length field has two bytes, so 70'000 characters are cut to 65'535 and the field reads 0xFF
// 0xFF. The total loses the usual 36 id characters and gains the cut text: 126 - 36 + 65'535 =
// 65'625.
TEST(SyncHeaderCanonicalBytes, TextsPastTheLengthFieldAreCut) {
  SyncHeader header = valid_header();
  header.object_id = std::string(70'000, 'a');
  const auto bytes = header.canonical_aad();
  EXPECT_EQ(bytes[13], 0xFF);
  EXPECT_EQ(bytes[14], 0xFF);
  EXPECT_EQ(bytes.size(), 126U - 36 + 65'535);
}

TEST(SyncEnvelopeValidate, HeaderFirstThenPayloadTexts) {
  struct Case {
    const char* name;
    std::function<void(SyncEnvelope&)> change;
    Expected<void, SyncCryptoError> expected;
  };
  // Limits are inclusive: a nonce passes at 64 characters and fails at 65, and a ciphertext passes
  // at 22'369'680 and fails one above. The digest needs exactly 64 hex digits in either case; only
  // its form is checked, as the valid row uses a run of one letter.
  const Case cases[] = {
      {"valid", [](SyncEnvelope&) {}, ok()},
      {"header_fault_before_payload_fault",
       [](SyncEnvelope& e) { e.header.protocol_version = 2, e.payload.ciphertext_sha256 = ""; },
       SyncCryptoError::unsupported_protocol_version(2)},
      {"nonce_of_64", [](SyncEnvelope& e) { e.payload.nonce = std::string(64, 'A'); }, ok()},
      {"nonce_of_65", [](SyncEnvelope& e) { e.payload.nonce = std::string(65, 'A'); },
       SyncCryptoError::InvalidEnvelope},
      {"ciphertext_at_cap", [](SyncEnvelope& e) { e.payload.ciphertext = std::string(22'369'680, 'A'); }, ok()},
      {"ciphertext_over_cap", [](SyncEnvelope& e) { e.payload.ciphertext = std::string(22'369'681, 'A'); },
       SyncCryptoError::InvalidEnvelope},
      {"digest_upper_case", [](SyncEnvelope& e) { e.payload.ciphertext_sha256 = std::string(64, 'F'); }, ok()},
      {"digest_of_63", [](SyncEnvelope& e) { e.payload.ciphertext_sha256 = std::string(63, 'a'); },
       SyncCryptoError::InvalidEnvelope},
      {"digest_of_65", [](SyncEnvelope& e) { e.payload.ciphertext_sha256 = std::string(65, 'a'); },
       SyncCryptoError::InvalidEnvelope},
      {"digest_not_hex", [](SyncEnvelope& e) { e.payload.ciphertext_sha256 = std::string(63, 'a') + "g"; },
       SyncCryptoError::InvalidEnvelope},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncEnvelope envelope{
        .header = valid_header(),
        .payload = {.nonce = std::string(32, 'n'), .ciphertext = "AAAA", .ciphertext_sha256 = kDigest},
    };
    c.change(envelope);
    expect_same(envelope.validate(), c.expected);
  }
}

}  // namespace
}  // namespace orlix::sync
