// HKDF with HMAC-SHA256 (RFC 5869): the derivation of the per-object and per-asset keys from the root key.
//   SecretBytes<32> key;  hkdf_sha256(salt, root_key.bytes(), info, key.span());
// Pure; safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace orlix::sync {

// The largest output HKDF-SHA256 defines: 255 blocks of 32 bytes.
inline constexpr std::size_t kHkdfSha256MaxOutput = 255 * 32;

// Extract with `salt` (an empty salt acts as 32 zero bytes) over `input_key_material`, then Expand with `info`
// into all of `out`, which must not be longer than kHkdfSha256MaxOutput. The pseudorandom key and the
// intermediate blocks are wiped before returning.
void hkdf_sha256(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> input_key_material,
                 std::span<const std::uint8_t> info, std::span<std::uint8_t> out);

}  // namespace orlix::sync
