// The signature of a registered device on each of its requests to the sync service, so that the service can
// tell the request comes from that device and was neither replayed nor altered. The signed bytes bind the
// method, the target with its query, the time, a fresh nonce and the SHA-256 of the body.
//   auto key = device_auth::parse_device_signing_key(stored_seed_text);   // once, when the identity loads
//   auto sig = device_auth::sign_request(*key, device_id, "POST", "/api/v1/sync/push", now_s, uuid::new_v7(), body);
//   // send sig->device_id, sig->timestamp, sig->nonce, sig->signature in the device headers, then the same body
// Pure; a signing key may be shared read-only by concurrent requests.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/expected.h"
#include "orlix/sync/secret_bytes.h"
#include "orlix/sync/sync_crypto_error.h"

namespace orlix::sync {

// A device's Ed25519 signing key (RFC 8032), expanded from its 32-byte seed. Its secret half is wiped when the
// key is released.
class DeviceSigningKey {
 public:
  using PublicKey = std::array<std::uint8_t, 32>;

  // The key of `seed` by the standard Ed25519 key expansion.
  explicit DeviceSigningKey(std::span<const std::uint8_t, 32> seed);
  // A new key from 32 bytes of the operating system's random source; a failing source aborts the process.
  static DeviceSigningKey generate();

  // The public key the sync service knows the device by.
  PublicKey public_key() const;
  // The 32-byte seed the key was expanded from: its stored form, to be wiped by whoever copies it.
  std::span<const std::uint8_t, 32> seed() const { return secret_.span().first<32>(); }
  // The 64-byte signature of `message`. Never fails.
  std::array<std::uint8_t, 64> sign(std::span<const std::uint8_t> message) const;

 private:
  SecretBytes<64> secret_;  // the seed followed by the public key, as the signing primitive takes it
};

struct DeviceRequestSignature {
  std::string device_id;
  std::string nonce;
  std::string signature;  // the 64-byte signature as unpadded URL-safe base64, 86 characters
  std::uint64_t timestamp = 0;
  friend bool operator==(const DeviceRequestSignature&, const DeviceRequestSignature&) = default;
};

namespace device_auth {

// The longest request target that is signed.
inline constexpr std::size_t kMaxTargetBytes = 2048;
inline constexpr std::string_view kTargetPrefix = "/api/v1/sync/";

// The stored form of a signing key: its 32-byte seed as unpadded URL-safe base64 (43 characters), surrounding
// white space ignored. Anything else is InvalidDeviceAuth.
Expected<DeviceSigningKey, SyncCryptoError> parse_device_signing_key(std::string_view stored_text);

// The bytes that are signed, integers big-endian: "ORLIX-DEVICE-AUTH-V1" and a zero byte, the method and the
// target each behind a 4-byte length, the timestamp in seconds (8 bytes), the nonce behind a 4-byte length,
// and the 32-byte SHA-256 of the body (of no bytes when there is no body). 73 bytes plus the three texts.
std::vector<std::uint8_t> canonical_request(std::string_view method, std::string_view target,
                                            std::uint64_t timestamp, std::string_view nonce,
                                            std::span<const std::uint8_t> body);

// The checks before signing, any failure InvalidDeviceAuth: device id and nonce are UUID texts; the method is
// 1 to 12 capital ASCII letters; the target begins with kTargetPrefix, is at most kMaxTargetBytes long and
// holds no line feed.
Expected<void, SyncCryptoError> check_request_inputs(std::string_view device_id, std::string_view method,
                                                     std::string_view target, std::string_view nonce);

// Checks the inputs, then signs canonical_request(...) with Ed25519 (pure, no pre-hash, no context). The
// caller sends exactly the timestamp, nonce and body that were signed.
Expected<DeviceRequestSignature, SyncCryptoError> sign_request(const DeviceSigningKey& key,
                                                               std::string_view device_id, std::string_view method,
                                                               std::string_view target, std::uint64_t timestamp,
                                                               std::string_view nonce,
                                                               std::span<const std::uint8_t> body);

}  // namespace device_auth
}  // namespace orlix::sync
