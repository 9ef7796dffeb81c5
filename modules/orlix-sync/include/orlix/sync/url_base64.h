// Unpadded URL-safe base64 (RFC 4648 section 5: "A"-"Z", "a"-"z", "0"-"9", "-", "_", no "="): the text form
// of the sync layer's keys, nonces, ciphertexts and signatures.
//   std::string text = encode_url_base64(nonce);                     // 24 bytes -> 32 characters
//   SecretBytes<33> out;  auto n = decode_url_base64(text, out.span());  if (!n || *n != 32) ...
// Pure functions; safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orlix::sync {

std::string encode_url_base64(std::span<const std::uint8_t> bytes);

// Decodes `text` into the front of `out` and returns the number of bytes. None when the text is not canonical
// unpadded URL-safe base64 ("=", white space or any other foreign character, a length of 1 modulo 4, non-zero
// unused bits in the last character) or when it decodes to more than out.size() bytes. After a failure `out`
// may hold some decoded bytes: callers decoding secrets wipe it either way.
std::optional<std::size_t> decode_url_base64(std::string_view text, std::span<std::uint8_t> out);

// The most bytes a text of `length` characters can decode to.
constexpr std::size_t url_base64_decoded_capacity(std::size_t length) { return length / 4 * 3 + (length % 4) * 3 / 4; }

}  // namespace orlix::sync
