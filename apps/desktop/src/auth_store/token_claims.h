// Reading the claims of the sign-in service's session tokens (JWTs: header.payload.signature, each part
// base64url). No signature is checked: the backend verifies the token; the core only needs to know whose it
// is, which session it belongs to and whether it is worth sending. Malformed tokens are never errors: a claim
// that cannot be read is absent, and such a token is not backend-compatible.
//   normalize_bearer_token("  Bearer abc ")   -> "abc"
//   token_subject(token)                       -> "user_1"
//   is_backend_compatible_token(token, clock)  -> RS256 with a key id, more than 5 s left
// Pure functions (the wall clock is handed in); safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/core/clock.h"
#include "orlix/json/value.h"

namespace orlix::auth {

// Trims white space; a leading "Bearer " or "bearer " (only these two spellings) is dropped and the rest
// trimmed again. Nothing when the result is empty or is the prefix word alone.
std::optional<std::string> normalize_bearer_token(std::string_view text);

// The payload (middle part of exactly three) read as JSON; nothing when it cannot be read.
std::optional<json::Value> decode_token_payload(std::string_view token);
// The header (the text before the first ".", the whole token without one) read as JSON.
std::optional<json::Value> decode_token_header(std::string_view token);

// The string claims "iss", "sub" and "sid", trimmed; nothing when absent, not a string or blank.
std::optional<std::string> token_issuer(std::string_view token);
std::optional<std::string> token_subject(std::string_view token);
std::optional<std::string> token_session_id(std::string_view token);

// "exp" when it is an integral JSON number that fits in a signed 64-bit integer.
std::optional<std::int64_t> token_expiry(std::string_view token);
// Seconds from the clock's now (whole seconds since the epoch) to the expiry; nothing without an expiry or
// when the clock reads before the epoch.
std::optional<std::int64_t> token_ttl_seconds(std::string_view token, const time::Clock& clock);

// Header "alg" exactly "RS256", a non-blank string "kid", and more than 5 seconds left.
bool is_backend_compatible_token(std::string_view token, const time::Clock& clock);

}  // namespace orlix::auth
