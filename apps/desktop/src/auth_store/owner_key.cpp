/*
 * Builds owner keys as prefixed strings, taking the identity from the token's claims first and
 * from the normalised e-mail only when no subject can be read.
 */
#include "auth_store/owner_key.h"

#include "auth_store/token_claims.h"
#include "orlix/core/ascii_case.h"
#include "orlix/core/white_space.h"

namespace orlix::auth {

std::optional<std::string> normalize_owner_email(std::string_view email) {
  const auto trimmed = text::trim_white_space(email);
  if (trimmed.empty()) return std::nullopt;
  return text::to_ascii_lowercase(trimmed);
}

std::optional<std::string> email_owner_key(std::string_view email) {
  auto normalized = normalize_owner_email(email);
  if (!normalized) return std::nullopt;
  return "email:" + *normalized;
}

std::optional<std::string> owner_key_from_token(std::string_view token, const std::optional<std::string>& email) {
  if (const auto subject = token_subject(token)) {
    // A subject "user_1" without a readable issuer gives "auth:unknown:user_1", and the e-mail is
    // not looked at.
    return "auth:" + token_issuer(token).value_or("unknown") + ":" + *subject;
  }
  if (email) return email_owner_key(*email);
  return std::nullopt;
}

}  // namespace orlix::auth
