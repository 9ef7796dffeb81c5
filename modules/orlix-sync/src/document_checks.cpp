/*
 * Checks values found in sync documents: the id and set tests answer true when something is wrong,
 * and the integer parsers return none for absent, malformed or out-of-range text alike. Only the
 * revision step reports an error with a message.
 */
#include "orlix/sync/document_checks.h"

#include <charconv>
#include <limits>

namespace orlix::sync {
namespace {

// Digits with an optional leading '+' (and '-' when allowed), parsed into T; none otherwise.
template <class T>
std::optional<T> parse_plain_integer(const std::optional<std::string>& text, bool allow_minus) {
  if (!text || text->empty()) return std::nullopt;
  std::string_view digits = *text;
  bool negative = false;
  // One sign at most is removed, so "+-5" fails the digit check below. So does "-5" when a minus
  // is not allowed.
  if (digits.front() == '+' || (allow_minus && digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars takes the sign itself, so give it the minus back; it refuses '+'.
  std::string number = negative ? "-" + std::string(digits) : std::string(digits);
  T value{};
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Digits alone do not ensure a fit: "4294967296" is out of range for a 32-bit value and gives
  // none.
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

}  // namespace

// True when a is not a subset of b; an empty a gives false.
bool has_string_outside_set(const std::unordered_set<std::string>& a, const std::unordered_set<std::string>& b) {
  for (const std::string& text : a) {
    if (!b.contains(text)) return true;
  }
  return false;
}

// An empty text contains no invalid character and gives false, so a caller that needs an id must
// test for emptiness itself.
bool catalog_id_has_invalid_char(std::string_view text) {
  for (char c : text) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '.' || c == ':' || c == '_';
    if (!allowed) return true;
  }
  return false;
}

bool has_invalid_uuid_reference(const std::vector<std::optional<std::string>>& ids) {
  for (const auto& id : ids) {
    // Absent ids are skipped; only an id that is present has to be a UUID.
    if (id && !is_uuid_text(*id)) return true;
  }
  return false;
}

std::optional<std::uint32_t> parse_state_u32(const std::optional<std::string>& text) {
  return parse_plain_integer<std::uint32_t>(text, false);
}

std::optional<std::int64_t> parse_state_i64(const std::optional<std::string>& text) {
  return parse_plain_integer<std::int64_t>(text, true);
}

Result<std::int64_t> next_local_revision(std::int64_t current) {
  // Tested before the addition because signed overflow is undefined behaviour.
  if (current == std::numeric_limits<std::int64_t>::max()) {
    return error::Error::database(error::DbError::custom("Local sync revision exhausted"));
  }
  return current + 1;
}

}  // namespace orlix::sync
