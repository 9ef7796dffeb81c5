#include "orlix/sync/document_checks.h"

#include <charconv>
#include <limits>

#include "orlix/sync/digest.h"

namespace orlix::sync {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The 32 digits of `t` read into `out`; false when some character is not a hexadecimal digit.
bool read_hex_digits(std::string_view t, UuidBytes& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int high = hex_value(t[2 * i]);
    const int low = hex_value(t[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

// The 8-4-4-4-12 form: hyphens in their four places, hexadecimal digits everywhere else.
std::optional<UuidBytes> parse_hyphenated(std::string_view t) {
  if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') return std::nullopt;
  std::string digits;
  digits.reserve(32);
  for (std::string_view group : {t.substr(0, 8), t.substr(9, 4), t.substr(14, 4), t.substr(19, 4), t.substr(24)}) {
    digits += group;
  }
  UuidBytes bytes{};
  if (!read_hex_digits(digits, bytes)) return std::nullopt;
  return bytes;
}

std::optional<UuidBytes> parse_simple(std::string_view t) {
  UuidBytes bytes{};
  if (t.size() != 32 || !read_hex_digits(t, bytes)) return std::nullopt;
  return bytes;
}

// Digits with an optional leading '+' (and '-' when allowed), parsed into T; none otherwise.
template <class T>
std::optional<T> parse_plain_integer(const std::optional<std::string>& text, bool allow_minus) {
  if (!text || text->empty()) return std::nullopt;
  std::string_view digits = *text;
  bool negative = false;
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
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

}  // namespace

bool has_string_outside_set(const std::unordered_set<std::string>& a, const std::unordered_set<std::string>& b) {
  for (const std::string& text : a) {
    if (!b.contains(text)) return true;
  }
  return false;
}

bool catalog_id_has_invalid_char(std::string_view text) {
  for (char c : text) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '.' || c == ':' || c == '_';
    if (!allowed) return true;
  }
  return false;
}

std::optional<UuidBytes> parse_uuid_bytes(std::string_view t) {
  if (t.size() >= 2 && t.front() == '{' && t.back() == '}') {
    t = t.substr(1, t.size() - 2);
    if (auto bytes = parse_hyphenated(t)) return bytes;
    return parse_simple(t);
  }
  if (t.starts_with("urn:uuid:")) return parse_hyphenated(t.substr(9));
  if (auto bytes = parse_hyphenated(t)) return bytes;
  return parse_simple(t);
}

bool is_uuid_text(std::string_view t) { return parse_uuid_bytes(t).has_value(); }

std::string format_uuid(const UuidBytes& bytes) {
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    lower_hex_byte(text, bytes[i]);
  }
  return text;
}

bool has_invalid_uuid_reference(const std::vector<std::optional<std::string>>& ids) {
  for (const auto& id : ids) {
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
  if (current == std::numeric_limits<std::int64_t>::max()) {
    return error::Error::database(error::DbError::custom("Local sync revision exhausted"));
  }
  return current + 1;
}

}  // namespace orlix::sync
