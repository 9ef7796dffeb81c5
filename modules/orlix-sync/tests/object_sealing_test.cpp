/*
 * Exercises RootKey::encrypt and RootKey::decrypt on payloads that are bound to a SyncHeader.
 * Sealing yields a nonce, a ciphertext and a digest as text, and opening needs the same key and
 * header again, so a change to one of these must end in an error rather than in plaintext. Stored
 * vectors fix the exact output by replacing the nonce source for the length of one encrypt call.
 * The refusal table starts from one good payload, changes a copy of it for each row and compares
 * the error, which also fixes the order of some checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "crypto_test_support.h"
#include "orlix/core/timestamp.h"
#include "orlix/sync/digest.h"
#include "orlix/sync/protocol.h"
#include "orlix/sync/root_key.h"
#include "orlix/sync/url_base64.h"

namespace orlix::sync {
namespace {

using testing::as_bytes;
using testing::from_hex;

RootKey key_of(const std::string& hex) {
  const auto bytes = from_hex(hex);
  // The span takes kSize bytes from the pointer without looking at the vector's length, so the hex
  // text must decode to at least that many.
  return RootKey(std::span<const std::uint8_t, RootKey::kSize>(bytes.data(), RootKey::kSize));
}

// The same value gives the same key again, so tests can rebuild a key instead of passing it on: 7
// is the usual one, and 8 stands for a different key.
RootKey filled_key(std::uint8_t value) {
  std::array<std::uint8_t, RootKey::kSize> bytes{};
  bytes.fill(value);
  return RootKey(bytes);
}

SyncHeader note_header() {
  // A header that encrypt accepts as it stands; tests change one member at a time, so a refusal
  // can be traced to that member.
  return SyncHeader{
      .protocol_version = 1,
      .object_id = "0190a6d2-6f00-7b12-8c3d-4e5f60718293",
      .kind = SyncObjectKind::Note,
      .schema_version = 1,
      .base_revision = 0,
      .revision = 1,
      .key_epoch = 2,
      .device_id = "0190a6d2-5c3e-7a41-9f0b-3d2e1c4b5a69",
      .modified_at = *time::parse_rfc3339("2025-03-01T08:15:30Z"),
      .deleted = false,
  };
}

// A payload whose ciphertext is `sealed` with its correct digest.
EncryptedPayload payload_of(std::string nonce, const std::vector<std::uint8_t>& sealed) {
  // The digest covers the raw sealed bytes, not their base64 text. Payloads built here therefore
  // agree with their digest, and a refusal has to come from some other check.
  return {.nonce = std::move(nonce), .ciphertext = encode_url_base64(sealed),
          .ciphertext_sha256 = hex_digest(sha256_digest(sealed))};
}

TEST(ObjectSealing, MatchesStoredVectorsBothWays) {
  for (const auto& vector : testing::vectors()["sealedPayloads"]) {
    SCOPED_TRACE(vector["header"].dump());
    const RootKey key = key_of(vector["rootKeyHex"]);
    const SyncHeader header = testing::header_of(vector["header"]);
    const auto plaintext = from_hex(vector["plaintextHex"].get<std::string>());
    {
      // The inner block ends the fixed nonce's lifetime right after the sealing checks, before
      // decrypt runs. Without a known nonce the ciphertext could not be compared with a stored
      // one.
      testing::FixedNonces nonce({from_hex(vector["nonceHex"].get<std::string>())});
      auto sealed = key.encrypt(header, plaintext);
      ASSERT_TRUE(sealed);
      EXPECT_EQ(sealed->nonce, vector["payload"]["nonce"]);
      EXPECT_EQ(sealed->ciphertext, vector["payload"]["ciphertext"]);
      EXPECT_EQ(sealed->ciphertext_sha256, vector["payload"]["ciphertextSha256"]);
      // Nothing left over means that encrypt really drew the supplied nonce.
      EXPECT_EQ(testing::FixedNonces::left(), 0U);
    }
    // Built from the vector and not from the result above, so opening is checked against stored
    // data even if both directions were to change together.
    const EncryptedPayload stored{.nonce = vector["payload"]["nonce"],
                                  .ciphertext = vector["payload"]["ciphertext"],
                                  .ciphertext_sha256 = vector["payload"]["ciphertextSha256"]};
    auto opened = key.decrypt(header, stored);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, plaintext);
  }
}

TEST(ObjectSealing, EmptyPlaintextSealsToTheTagAlone) {
  auto sealed = filled_key(7).encrypt(note_header(), {});
  ASSERT_TRUE(sealed);
  // Unpadded base64 carries 6 bits per character: 32 characters are 24 nonce bytes, and 22
  // characters hold the 16 bytes of the tag, as 15 bytes take 20 characters and the last byte
  // takes 2.
  EXPECT_EQ(sealed->nonce.size(), 32U);
  EXPECT_EQ(sealed->ciphertext.size(), 22U);
  auto opened = filled_key(7).decrypt(note_header(), *sealed);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->empty());
}

TEST(ObjectSealing, TwoSealsOfTheSameBytesDiffer) {
  const RootKey key = filled_key(7);
  auto first = key.encrypt(note_header(), as_bytes("same document"));
  auto second = key.encrypt(note_header(), as_bytes("same document"));
  ASSERT_TRUE(first && second);
  // Each call takes a fresh nonce, which is what makes equal documents under one key and header
  // give different ciphertexts.
  EXPECT_NE(first->nonce, second->nonce);
  EXPECT_NE(first->ciphertext, second->ciphertext);
}

TEST(ObjectSealing, PlaintextCapIsSixteenMebibytes) {
  const RootKey key = filled_key(7);
  std::vector<std::uint8_t> plaintext(kMaxSealedPlaintextBytes, 0x5a);
  auto at_cap = key.encrypt(note_header(), plaintext);
  ASSERT_TRUE(at_cap);
  // Opening has its own size limits, and they must leave room for the largest plaintext that
  // sealing allows, or such an object could be stored but not read back.
  auto opened = key.decrypt(note_header(), *at_cap);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->size(), kMaxSealedPlaintextBytes);

  // The cap is inclusive: one byte more is refused with PayloadTooLarge.
  plaintext.push_back(0);
  auto over_cap = key.encrypt(note_header(), plaintext);
  ASSERT_FALSE(over_cap);
  EXPECT_EQ(over_cap.error(), SyncCryptoError::PayloadTooLarge);
}

TEST(ObjectSealing, HeaderFaultsComeBeforeAnySealing) {
  SyncHeader header = note_header();
  // Only the kind differs from the accepted header, so InvalidHeader is due to it and not to the
  // plaintext.
  header.kind = SyncObjectKind::Template;
  auto sealed = filled_key(7).encrypt(header, as_bytes("x"));
  ASSERT_FALSE(sealed);
  EXPECT_EQ(sealed.error(), SyncCryptoError::InvalidHeader);
}

TEST(ObjectOpening, RefusesEveryAlteredOrMalformedPart) {
  const RootKey key = filled_key(7);
  const EncryptedPayload sealed = *key.encrypt(note_header(), as_bytes(R"({"title":"Standup"})"));
  // The capacity is an upper estimate for the text length; the decoder returns the real byte
  // count, and the buffer is cut to it so that no filler bytes end up in the altered ciphertexts.
  std::vector<std::uint8_t> raw(url_base64_decoded_capacity(sealed.ciphertext.size()));
  raw.resize(*decode_url_base64(sealed.ciphertext, raw));

  struct Case {
    const char* name;
    // A std::function and not a plain function pointer, because some rows capture raw.
    std::function<void(SyncHeader&, EncryptedPayload&)> change;
    SyncCryptoError expected;
    bool other_key = false;
  };
  // Most faults share InvalidEnvelope; an unsupported protocol version names its number, and an
  // oversized ciphertext is PayloadTooLarge. Header members count exactly: the same object id in
  // capitals or a time one microsecond later no longer opens. Text forms are strict too, so a
  // padded nonce or a '+' from the ordinary base64 alphabet is refused. The short ciphertext has
  // 15 bytes, one less than a tag.
  const Case cases[] = {
      {"header_protocol_2", [](SyncHeader& h, EncryptedPayload&) { h.protocol_version = 2; },
       SyncCryptoError::unsupported_protocol_version(2)},
      {"deleted_flipped", [](SyncHeader& h, EncryptedPayload&) { h.deleted = true; },
       SyncCryptoError::InvalidEnvelope},
      {"another_revision", [](SyncHeader& h, EncryptedPayload&) { h.revision = 2; }, SyncCryptoError::InvalidEnvelope},
      {"object_id_upper_cased",
       [](SyncHeader& h, EncryptedPayload&) { h.object_id = "0190A6D2-6F00-7B12-8C3D-4E5F60718293"; },
       SyncCryptoError::InvalidEnvelope},
      {"modified_a_microsecond_later",
       [](SyncHeader& h, EncryptedPayload&) { h.modified_at += std::chrono::microseconds(1); },
       SyncCryptoError::InvalidEnvelope},
      {"another_root_key", [](SyncHeader&, EncryptedPayload&) {}, SyncCryptoError::InvalidEnvelope, true},
      {"digest_in_upper_case",
       [](SyncHeader&, EncryptedPayload& p) {
         // Capitals spell the same digest value, yet it is refused: the digest has to be in lower
         // case.
         std::transform(p.ciphertext_sha256.begin(), p.ciphertext_sha256.end(), p.ciphertext_sha256.begin(),
                        [](char c) { return static_cast<char>(std::toupper(c)); });
       },
       SyncCryptoError::InvalidEnvelope},
      {"digest_of_other_bytes", [](SyncHeader&, EncryptedPayload& p) { p.ciphertext_sha256 = std::string(64, '0'); },
       SyncCryptoError::InvalidEnvelope},
      {"digest_of_63", [](SyncHeader&, EncryptedPayload& p) { p.ciphertext_sha256.pop_back(); },
       SyncCryptoError::InvalidEnvelope},
      {"nonce_of_23_bytes",
       [](SyncHeader&, EncryptedPayload& p) { p.nonce = encode_url_base64(std::vector<std::uint8_t>(23, 1)); },
       SyncCryptoError::InvalidEnvelope},
      {"nonce_padded", [](SyncHeader&, EncryptedPayload& p) { p.nonce += "="; }, SyncCryptoError::InvalidEnvelope},
      {"nonce_over_64", [](SyncHeader&, EncryptedPayload& p) { p.nonce = std::string(65, 'A'); },
       SyncCryptoError::InvalidEnvelope},
      {"ciphertext_not_base64", [](SyncHeader&, EncryptedPayload& p) { p.ciphertext[3] = '+'; },
       SyncCryptoError::InvalidEnvelope},
      {"ciphertext_byte_changed_digest_kept",
       [&](SyncHeader&, EncryptedPayload& p) {
         // Works on a copy, as later rows need raw unchanged. Flipping one bit while keeping the
         // old digest makes the two disagree.
         auto changed = raw;
         changed[0] ^= 1;
         p.ciphertext = encode_url_base64(changed);
       },
       SyncCryptoError::InvalidEnvelope},
      {"ciphertext_byte_changed_digest_matching",
       [&](SyncHeader&, EncryptedPayload& p) {
         auto changed = raw;
         changed[0] ^= 1;
         // Here the digest is recomputed and fits the altered bytes, so the refusal shows that
         // decrypt does not rely on the digest alone.
         p = payload_of(p.nonce, changed);
       },
       SyncCryptoError::InvalidEnvelope},
      {"ciphertext_empty", [&](SyncHeader&, EncryptedPayload& p) { p = payload_of(p.nonce, {}); },
       SyncCryptoError::InvalidEnvelope},
      {"shorter_than_a_tag",
       [&](SyncHeader&, EncryptedPayload& p) { p = payload_of(p.nonce, {raw.begin(), raw.begin() + 15}); },
       SyncCryptoError::InvalidEnvelope},
      {"ciphertext_text_over_cap",
       [](SyncHeader&, EncryptedPayload& p) { p.ciphertext = std::string(kMaxCiphertextTextBytes + 1, 'A'); },
       SyncCryptoError::InvalidEnvelope},
      {"ciphertext_decoding_past_the_cap",
       [](SyncHeader&, EncryptedPayload& p) {
         // The digest is left as it was and no longer matches, yet the expected error is
         // PayloadTooLarge, so the decoded size has to be checked before the digest.
         p.ciphertext = encode_url_base64(std::vector<std::uint8_t>(kMaxOpenedCiphertextBytes + 1, 0));
       },
       SyncCryptoError::PayloadTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncHeader header = note_header();
    // A fresh copy per row keeps one row's change from reaching the next.
    EncryptedPayload payload = sealed;
    c.change(header, payload);
    auto opened = (c.other_key ? filled_key(8) : filled_key(7)).decrypt(header, payload);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), c.expected);
  }
}

}  // namespace
}  // namespace orlix::sync
