/*
 * Checks how a device signs its requests to the sync service. A stored text is parsed into a
 * signing key, canonical_request() turns method, target, timestamp, nonce and body into bytes, and
 * sign_request() checks its inputs and signs those bytes. The tests compare both results with
 * stored vectors, or verify the signature with libsodium against separately built canonical bytes.
 * Bad input or a bad key text has to give InvalidDeviceAuth.
 */
#include "orlix/sync/device_auth.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>
#include <string>

#include "crypto_test_support.h"
#include "orlix/sync/url_base64.h"

namespace orlix::sync {
namespace {

using testing::as_bytes;
using testing::from_hex;
using testing::to_hex;

// The nonce and the device id must both be UUIDs; the input table below shows other texts being
// refused.
constexpr const char* kDeviceId = "0190a6d2-5c3e-7a41-9f0b-3d2e1c4b5a69";
constexpr const char* kNonce = "0190a6d2-8000-7000-8000-00000000000a";
constexpr const char* kStoredKey = "AwgNEhccISYrMDU6P0RJTlNYXWJnbHF2e4CFio-UmZ4";  // seed bytes 3, 8, 13, ...

DeviceSigningKey stored_key() { return std::move(device_auth::parse_device_signing_key(kStoredKey)).value(); }

// Checks the signature text with libsodium directly instead of through the module under test, so
// an error shared by signing and verifying would not go unnoticed.
bool verifies(const DeviceSigningKey& key, const DeviceRequestSignature& signature,
              const std::vector<std::uint8_t>& message) {
  // One byte more than an Ed25519 signature has, so a 65-byte result still fits and is then
  // refused by the length check.
  std::array<std::uint8_t, 65> raw{};
  const auto length = decode_url_base64(signature.signature, raw);
  if (!length || *length != 64) return false;
  // libsodium returns 0 for a valid signature and -1 otherwise.
  return crypto_sign_ed25519_verify_detached(raw.data(), message.data(), message.size(), key.public_key().data()) == 0;
}

TEST(DeviceAuth, MatchesStoredVectors) {
  for (const auto& vector : testing::vectors()["signatures"]) {
    SCOPED_TRACE(vector["target"].get<std::string>());
    auto key = device_auth::parse_device_signing_key(vector["storedKey"].get<std::string>());
    ASSERT_TRUE(key);
    EXPECT_EQ(to_hex(key->public_key()), vector["publicKeyHex"]);
    const auto body = from_hex(vector["bodyHex"].get<std::string>());
    const std::string method = vector["method"], target = vector["target"], nonce = vector["nonce"];
    // Compared before the signature: if the layout of the bytes changes, this line fails too and
    // points to the cause, which a differing signature alone would not.
    EXPECT_EQ(to_hex(device_auth::canonical_request(method, target, vector["timestamp"], nonce, body)),
              vector["canonicalHex"]);
    // Ed25519 signing draws no random numbers, so the same key and request give the same signature
    // and it can be compared with the stored text.
    auto signature = device_auth::sign_request(*key, kDeviceId, method, target, vector["timestamp"], nonce, body);
    ASSERT_TRUE(signature);
    EXPECT_EQ(*signature, (DeviceRequestSignature{.device_id = kDeviceId, .nonce = nonce,
                                                  .signature = vector["signature"], .timestamp = vector["timestamp"]}));
  }
}

TEST(DeviceAuth, NoBodySignsTheDigestOfNothing) {
  const auto bytes = device_auth::canonical_request("GET", "/api/v1/sync/status", 1, kNonce, {});
  // 73 bytes are independent of the texts, followed in the sum by the lengths of "GET" (3), the
  // target (19) and the nonce (36), 131 in total.
  ASSERT_EQ(bytes.size(), 73U + 3 + 19 + 36);
  // The body's SHA-256 forms the last 32 bytes; for no body it is the digest of zero bytes, not a
  // gap.
  EXPECT_EQ(to_hex(std::span(bytes).last(32)), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(DeviceAuth, InputsAreCheckedBeforeSigning) {
  struct Case {
    const char* name;
    std::string method, target, nonce, device_id;
    bool accepted;
  };
  // The prefix "/api/v1/sync/" has 13 characters, so this target has exactly 2048, the greatest
  // length accepted.
  const std::string longest = "/api/v1/sync/" + std::string(2048 - 13, 'a');
  // Methods are 1 to 12 capital letters. Targets must start with the full prefix including its
  // last slash, which keeps /api/v1/syncx out, and may not contain a line feed. A nonce may also
  // be a UUID without hyphens.
  const Case cases[] = {
      {"usual", "POST", "/api/v1/sync/push", kNonce, kDeviceId, true},
      {"lower_case_method", "get", "/api/v1/sync/status", kNonce, kDeviceId, false},
      {"empty_method", "", "/api/v1/sync/status", kNonce, kDeviceId, false},
      {"12_letter_method", "ABCDEFGHIJKL", "/api/v1/sync/status", kNonce, kDeviceId, true},
      {"13_letter_method", "ABCDEFGHIJKLM", "/api/v1/sync/status", kNonce, kDeviceId, false},
      {"method_with_hyphen", "M-SEARCH", "/api/v1/sync/status", kNonce, kDeviceId, false},
      {"target_without_slash", "GET", "/api/v1/sync", kNonce, kDeviceId, false},
      {"target_prefix_alone", "GET", "/api/v1/sync/", kNonce, kDeviceId, true},
      {"target_elsewhere", "GET", "/api/v1/syncx/status", kNonce, kDeviceId, false},
      {"target_of_2048", "GET", longest, kNonce, kDeviceId, true},
      {"target_of_2049", "GET", longest + "a", kNonce, kDeviceId, false},
      {"target_with_line_feed", "GET", "/api/v1/sync/status\n?x=1", kNonce, kDeviceId, false},
      {"simple_form_nonce", "GET", "/api/v1/sync/status", "0190a6d2800070008000000000000000", kDeviceId, true},
      {"three_letter_nonce", "GET", "/api/v1/sync/status", "abc", kDeviceId, false},
      {"device_id_not_uuid", "GET", "/api/v1/sync/status", kNonce, "device-1", false},
  };
  const DeviceSigningKey key = stored_key();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto signature = device_auth::sign_request(key, c.device_id, c.method, c.target, 1740816930, c.nonce,
                                               as_bytes("{}"));
    // An assertion, because the branches below read either the value or the error and need the
    // right one to be present.
    ASSERT_EQ(signature.has_value(), c.accepted);
    if (c.accepted) {
      // 64 bytes are 512 bits, which take 86 base64 characters of 6 bits without padding.
      EXPECT_EQ(signature->signature.size(), 86U);
      EXPECT_TRUE(verifies(key, *signature,
                           device_auth::canonical_request(c.method, c.target, 1740816930, c.nonce, as_bytes("{}"))));
    } else {
      EXPECT_EQ(signature.error(), SyncCryptoError::InvalidDeviceAuth);
    }
  }
}

TEST(DeviceAuth, SignatureBreaksWhenAnySignedPartChanges) {
  const DeviceSigningKey key = stored_key();
  const std::string body = R"({"envelopes":[]})";
  auto signature = device_auth::sign_request(key, kDeviceId, "POST", "/api/v1/sync/pull?after=4", 1740816930,
                                             kNonce, as_bytes(body));
  ASSERT_TRUE(signature);
  std::string other_body = body;
  // Turns the "e" of "envelopes" into "d". The length stays the same, so nothing but the body's
  // digest can reveal the change.
  other_body[2] ^= 1;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> message;
    bool verifies;
  };
  // The first row repeats the signed request and must verify; without it the refusals below could
  // come from a check that never succeeds. The other rows each change one part.
  const Case cases[] = {
      {"as_signed",
       device_auth::canonical_request("POST", "/api/v1/sync/pull?after=4", 1740816930, kNonce, as_bytes(body)), true},
      {"method", device_auth::canonical_request("PUT", "/api/v1/sync/pull?after=4", 1740816930, kNonce, as_bytes(body)),
       false},
      {"target",
       device_auth::canonical_request("POST", "/api/v1/sync/push?after=4", 1740816930, kNonce, as_bytes(body)), false},
      {"query", device_auth::canonical_request("POST", "/api/v1/sync/pull?after=5", 1740816930, kNonce, as_bytes(body)),
       false},
      {"timestamp",
       device_auth::canonical_request("POST", "/api/v1/sync/pull?after=4", 1740816931, kNonce, as_bytes(body)), false},
      {"nonce",
       device_auth::canonical_request("POST", "/api/v1/sync/pull?after=4", 1740816930,
                                      "0190a6d2-8000-7000-8000-00000000000b", as_bytes(body)),
       false},
      {"one_body_byte",
       device_auth::canonical_request("POST", "/api/v1/sync/pull?after=4", 1740816930, kNonce, as_bytes(other_body)),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verifies(key, *signature, c.message), c.verifies);
  }
}

TEST(DeviceAuth, StoredKeyTextForms) {
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  };
  const std::string stored = kStoredKey;
  // 32 bytes give 43 characters without padding. A newline at the end is tolerated, as text files
  // often have one, but padding is not. The 31- and 33-byte rows are well-formed base64 and fail
  // by length alone, while the last row keeps 43 characters and fails by its "*".
  const Case cases[] = {
      {"as_stored", stored, true},
      {"trailing_newline", stored + "\n", true},
      {"decodes_to_31_bytes", encode_url_base64(std::vector<std::uint8_t>(31, 9)), false},
      {"decodes_to_33_bytes", encode_url_base64(std::vector<std::uint8_t>(33, 9)), false},
      {"padded", stored + "=", false},
      {"foreign_character", stored.substr(0, 42) + "*", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto key = device_auth::parse_device_signing_key(c.text);
    ASSERT_EQ(key.has_value(), c.accepted);
    if (c.accepted) {
      // Equal public keys show that the newline was dropped and did not alter the seed.
      EXPECT_EQ(to_hex(key->public_key()), to_hex(stored_key().public_key()));
    } else {
      EXPECT_EQ(key.error(), SyncCryptoError::InvalidDeviceAuth);
    }
  }
}

}  // namespace
}  // namespace orlix::sync
