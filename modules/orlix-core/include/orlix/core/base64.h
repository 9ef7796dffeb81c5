// Standard Base64 (RFC 4648 section 4: "A"-"Z", "a"-"z", "0"-"9", "+", "/", with "=" padding).
//   base64::encode(bytes)  -> "AQD//w=="
//   base64::decode("AQD//w==") -> the four bytes 01 00 FF FF
// Pure functions; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlix::base64 {

// The padded text of `bytes`; empty input gives "".
std::string encode(std::span<const std::uint8_t> bytes);

// The bytes of a canonical padded text, or nothing when the text is not one: a length that is not a
// multiple of four, a character outside the alphabet (white space included), "=" anywhere but in the last
// one or two places, or non-zero unused bits before the padding. Callers turn nothing into their own error.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

// The bytes of a base64url text ("-" and "_" in place of "+" and "/"; RFC 4648 section 5) as the sign-in
// tokens and keys carry it: first read without padding ("=" anywhere refuses that reading), and when that
// fails, as a canonical padded text. Nothing when neither reading works.
std::optional<std::vector<std::uint8_t>> decode_url(std::string_view text);

}  // namespace orlix::base64
