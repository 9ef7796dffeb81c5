/*
 * Cuts a token at its dots, decodes the wanted part from base64url to JSON and reads single claims
 * from it. The claim readers share no state and keep no decoded payload, so each call decodes the
 * token again. Every failed step gives nullopt, which travels up through expiry and lifetime until
 * the compatibility check turns it into false.
 */
#include "auth_store/token_claims.h"

#include <chrono>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "orlix/core/base64.h"
#include "orlix/core/white_space.h"
#include "orlix/json/convert.h"

namespace orlix::auth {
namespace {

constexpr std::size_t kBearerPrefixLength = 7;  // "Bearer "

// Bad base64url and bad JSON both end as nullopt, so callers cannot tell them apart. The result
// may be any JSON value, which is why callers test is_object() before they look up a name.
std::optional<json::Value> decode_segment(std::string_view segment) {
  auto bytes = base64::decode_url(segment);
  if (!bytes) return std::nullopt;
  auto value = json::parse_value(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!value) return std::nullopt;
  return std::move(*value);
}

std::optional<std::string> string_claim(std::string_view token, const char* name) {
  auto payload = decode_token_payload(token);
  if (!payload || !payload->is_object()) return std::nullopt;
  const auto it = payload->find(name);
  // The type test has to come first, because get_ref throws on a value that is not a string.
  if (it == payload->end() || !it->is_string()) return std::nullopt;
  const auto trimmed = text::trim_white_space(it->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  // The trimmed view points into the local payload, so the text is copied out before the payload
  // is destroyed.
  return std::string(trimmed);
}

}  // namespace

std::optional<std::string> normalize_bearer_token(std::string_view text) {
  std::string_view token = text::trim_white_space(text);
  // The prefix alone ("Bearer " loses its blank to the trim) carries no token.
  if (token == "Bearer" || token == "bearer") return std::nullopt;
  if (token.size() >= kBearerPrefixLength &&
      (token.starts_with("Bearer ") || token.starts_with("bearer "))) {
    // The second trim covers extra blanks after the prefix: "Bearer  abc" leaves " abc", then
    // "abc".
    token = text::trim_white_space(token.substr(kBearerPrefixLength));
  }
  if (token.empty()) return std::nullopt;
  return std::string(token);
}

std::optional<json::Value> decode_token_payload(std::string_view token) {
  const auto first = token.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = token.find('.', first + 1);
  // With "a.b.c" the dots are at 1 and 3, so the payload is one character from index 2. A third
  // dot rejects the token.
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) return std::nullopt;
  return decode_segment(token.substr(first + 1, second - first - 1));
}

std::optional<json::Value> decode_token_header(std::string_view token) {
  return decode_segment(token.substr(0, token.find('.')));
}

std::optional<std::string> token_issuer(std::string_view token) { return string_claim(token, "iss"); }
std::optional<std::string> token_subject(std::string_view token) { return string_claim(token, "sub"); }
std::optional<std::string> token_session_id(std::string_view token) { return string_claim(token, "sid"); }

std::optional<std::int64_t> token_expiry(std::string_view token) {
  auto payload = decode_token_payload(token);
  if (!payload || !payload->is_object()) return std::nullopt;
  const auto it = payload->find("exp");
  if (it == payload->end()) return std::nullopt;
  // Must stay ahead of the is_number_integer() test, which is also true for unsigned values.
  // 9223372036854775808 would otherwise be read as a negative number; here it gives nothing.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return std::nullopt;  // a fraction, a string or anything else
}

std::optional<std::int64_t> token_ttl_seconds(std::string_view token, const time::Clock& clock) {
  const auto expiry = token_expiry(token);
  if (!expiry) return std::nullopt;
  const auto since_epoch = clock.now().time_since_epoch();
  if (since_epoch.count() < 0) return std::nullopt;
  // The cast drops the fraction: at 1000.9 s an expiry of 1010 gives 10, slightly more than what
  // is really left.
  const auto now_seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  std::int64_t ttl = 0;
  // An expiry far in the past cannot underflow into a large positive lifetime.
  if (__builtin_sub_overflow(*expiry, static_cast<std::int64_t>(now_seconds), &ttl)) {
    // Now is not negative here, so the subtraction can only overflow downwards; the minimum keeps
    // such a token expired.
    return std::numeric_limits<std::int64_t>::min();
  }
  return ttl;
}

bool is_backend_compatible_token(std::string_view token, const time::Clock& clock) {
  const auto header = decode_token_header(token);
  if (!header || !header->is_object()) return false;
  const auto kid = header->find("kid");
  if (kid == header->end() || !kid->is_string() || text::is_blank(kid->get_ref<const std::string&>())) return false;
  const auto alg = header->find("alg");
  if (alg == header->end() || !alg->is_string() || alg->get_ref<const std::string&>() != "RS256") return false;
  const auto ttl = token_ttl_seconds(token, clock);
  // Strictly more than 5: a lifetime of 5 is refused, 6 passes. An unreadable expiry is refused as
  // well.
  return ttl && *ttl > 5;
}

}  // namespace orlix::auth
