// Owner keys: the texts that scope local rows to an account. "local:default" while nobody is signed in,
// "auth:{issuer}:{subject}" from a session token, "email:{address}" from the cached e-mail address.
//   owner_key_from_token(token, "Ada@Example.com")  -> "auth:https://clerk.example:user_1"
//   normalize_owner_email("  Ada@EXAMPLE.com ")    -> "ada@example.com" (only ASCII capitals change)
// Pure functions; safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlix::auth {

// The address trimmed and ASCII-lower-cased; nothing when blank.
std::optional<std::string> normalize_owner_email(std::string_view email);

// "email:{address}" of the normalised address; nothing when blank.
std::optional<std::string> email_owner_key(std::string_view email);

// "auth:{issuer}:{subject}" when the token has a subject (issuer "unknown" when it has none), else the
// e-mail's key, else nothing. The token's expiry and signature do not matter: an expired token still names
// its owner.
std::optional<std::string> owner_key_from_token(std::string_view token, const std::optional<std::string>& email);

}  // namespace orlix::auth
