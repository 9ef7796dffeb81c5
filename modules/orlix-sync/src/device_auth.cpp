/*
 * Signs device requests with Ed25519. sign_request checks its inputs, lays them out as one
 * canonical byte string, signs that and returns the signature as base64 text together with the id,
 * nonce and timestamp. The key is expanded from a 32-byte seed, either random or decoded from
 * stored text. Whoever verifies a signature must rebuild the same bytes, so a change to the field
 * order or prefixes makes the two sides disagree.
 */
#include "orlix/sync/device_auth.h"

#include <sodium.h>

#include <algorithm>

#include "big_endian.h"
#include "orlix/core/white_space.h"
#include "orlix/sync/digest.h"
#include "orlix/sync/document_checks.h"
#include "orlix/sync/url_base64.h"
#include "sodium_ready.h"

namespace orlix::sync {
namespace {

// The explicit length of 21 keeps the trailing zero byte, which a view measuring the literal
// itself would drop.
constexpr std::string_view kRequestMagic{"ORLIX-DEVICE-AUTH-V1\0", 21};
constexpr std::size_t kMaxMethodBytes = 12;

// libsodium writes through bare pointers, so a size that differs from the 64-byte signature array
// must stop the build.
static_assert(crypto_sign_ed25519_SECRETKEYBYTES == 64 && crypto_sign_ed25519_BYTES == 64);

bool is_method(std::string_view method) {
  // One to 12 upper-case ASCII letters: "GET" passes, "get" and an empty text do not.
  return !method.empty() && method.size() <= kMaxMethodBytes &&
         std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool is_signed_target(std::string_view target) {
  return target.starts_with(device_auth::kTargetPrefix) && target.size() <= device_auth::kMaxTargetBytes &&
         target.find('\n') == std::string_view::npos;
}

void append_prefixed(std::vector<std::uint8_t>& out, std::string_view text) {
  // The length in front marks where each text ends, so bytes cannot shift between neighbouring
  // fields unnoticed. "GET" becomes 00 00 00 03 47 45 54.
  append_big_endian<4>(out, text.size());
  append_text(out, text);
}

}  // namespace

DeviceSigningKey::DeviceSigningKey(std::span<const std::uint8_t, 32> seed) {
  ensure_sodium();
  // The library call always writes a public key as well; this copy is dropped because public_key
  // can get it from the secret key later.
  PublicKey public_key{};
  crypto_sign_ed25519_seed_keypair(public_key.data(), secret_.data(), seed.data());
}

DeviceSigningKey DeviceSigningKey::generate() {
  ensure_sodium();
  SecretBytes<32> seed;
  randombytes_buf(seed.data(), seed.size());  // aborts the process when the random source fails
  return DeviceSigningKey(seed.span());
}

DeviceSigningKey::PublicKey DeviceSigningKey::public_key() const {
  PublicKey out{};
  // libsodium's 64-byte secret key is the seed followed by the public key, so this copies the
  // second half out.
  crypto_sign_ed25519_sk_to_pk(out.data(), secret_.data());
  return out;
}

std::array<std::uint8_t, 64> DeviceSigningKey::sign(std::span<const std::uint8_t> message) const {
  std::array<std::uint8_t, 64> signature{};
  // The null argument skips the length output, which is not needed as the signature has a fixed
  // size.
  crypto_sign_ed25519_detached(signature.data(), nullptr, message.data(), message.size(), secret_.data());
  return signature;
}

namespace device_auth {

Expected<DeviceSigningKey, SyncCryptoError> parse_device_signing_key(std::string_view stored_text) {
  SecretBytes<33> decoded;  // one byte more than a seed, so that a longer text decodes and is refused
  const auto length = decode_url_base64(text::trim_white_space(stored_text), decoded.span());
  // Text that is not valid base64 and text that decodes to another length, such as 31 bytes, give
  // the same error.
  if (!length || *length != 32) return SyncCryptoError::InvalidDeviceAuth;
  return DeviceSigningKey(decoded.span().first<32>());
}

std::vector<std::uint8_t> canonical_request(std::string_view method, std::string_view target,
                                            std::uint64_t timestamp, std::string_view nonce,
                                            std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> out;
  // The fixed part is 73 bytes: 21 of magic, three 4-byte lengths, 8 of timestamp and 32 of body
  // digest.
  out.reserve(73 + method.size() + target.size() + nonce.size());
  append_text(out, kRequestMagic);
  append_prefixed(out, method);
  append_prefixed(out, target);
  append_big_endian<8>(out, timestamp);
  append_prefixed(out, nonce);
  // The body enters as its digest, which keeps the signed string short for a body of any size; an
  // empty body adds the digest of no bytes.
  const Sha256Digest body_digest = sha256_digest(body);
  out.insert(out.end(), body_digest.begin(), body_digest.end());
  return out;
}

Expected<void, SyncCryptoError> check_request_inputs(std::string_view device_id, std::string_view method,
                                                     std::string_view target, std::string_view nonce) {
  if (!is_uuid_text(device_id) || !is_uuid_text(nonce) || !is_method(method) || !is_signed_target(target)) {
    return SyncCryptoError::InvalidDeviceAuth;
  }
  return {};
}

Expected<DeviceRequestSignature, SyncCryptoError> sign_request(const DeviceSigningKey& key,
                                                               std::string_view device_id, std::string_view method,
                                                               std::string_view target, std::uint64_t timestamp,
                                                               std::string_view nonce,
                                                               std::span<const std::uint8_t> body) {
  // canonical_request accepts any text, so the checks must come before it.
  if (auto checked = check_request_inputs(device_id, method, target, nonce); !checked) {
    return std::move(checked).error();
  }
  const auto signature = key.sign(canonical_request(method, target, timestamp, nonce, body));
  return DeviceRequestSignature{
      .device_id = std::string(device_id),
      .nonce = std::string(nonce),
      .signature = encode_url_base64(signature),
      .timestamp = timestamp,
  };
}

}  // namespace device_auth
}  // namespace orlix::sync
