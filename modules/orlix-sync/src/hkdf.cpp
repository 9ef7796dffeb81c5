#include "orlix/sync/hkdf.h"

#include <sodium.h>

#include <algorithm>
#include <cassert>

#include "orlix/sync/secret_bytes.h"
#include "sodium_ready.h"

namespace orlix::sync {
namespace {

// Wipes the HMAC state, which holds key-derived pads, when the derivation ends.
struct HmacState {
  crypto_auth_hmacsha256_state state;
  ~HmacState() { sodium_memzero(&state, sizeof state); }
};

// libsodium declares its pointers non-null even for empty inputs; an empty span may have none.
const std::uint8_t* nonnull(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kNothing = 0;
  return bytes.empty() ? &kNothing : bytes.data();
}

}  // namespace

void hkdf_sha256(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> input_key_material,
                 std::span<const std::uint8_t> info, std::span<std::uint8_t> out) {
  assert(out.size() <= kHkdfSha256MaxOutput);
  ensure_sodium();
  HmacState hmac;

  SecretBytes<crypto_auth_hmacsha256_BYTES> prk;
  crypto_auth_hmacsha256_init(&hmac.state, nonnull(salt), salt.size());
  crypto_auth_hmacsha256_update(&hmac.state, nonnull(input_key_material), input_key_material.size());
  crypto_auth_hmacsha256_final(&hmac.state, prk.data());

  // T(i) = HMAC(PRK, T(i-1) | info | i), T(0) empty; the output is T(1) | T(2) | ... cut to length.
  SecretBytes<crypto_auth_hmacsha256_BYTES> block;
  std::size_t written = 0;
  for (std::uint8_t counter = 1; written < out.size(); ++counter) {
    crypto_auth_hmacsha256_init(&hmac.state, prk.data(), prk.size());
    if (counter > 1) crypto_auth_hmacsha256_update(&hmac.state, block.data(), block.size());
    crypto_auth_hmacsha256_update(&hmac.state, nonnull(info), info.size());
    crypto_auth_hmacsha256_update(&hmac.state, &counter, 1);
    crypto_auth_hmacsha256_final(&hmac.state, block.data());
    const std::size_t take = std::min(block.size(), out.size() - written);
    std::copy_n(block.data(), take, out.begin() + static_cast<std::ptrdiff_t>(written));
    written += take;
  }
}

}  // namespace orlix::sync
