/*
 * Parses UUID text into 16 bytes, formats bytes back as lower-case text, and makes new random
 * (version 4) and time-ordered (version 7) ids. Both kinds of new id are laid big-endian into a
 * byte array and leave through the same formatter. Version 7 ids also depend on the generator's
 * last millisecond and a two-part counter, which change under its mutex.
 */
#include "orlix/core/uuid.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <random>

namespace orlix::uuid {
namespace {

// Widths of the version 7 fields: 62 counter bits beside the two variant bits, 12 beside the
// version digit, and 48 bits of milliseconds.
constexpr std::uint64_t kLowMask = (std::uint64_t{1} << 62) - 1;
constexpr std::uint64_t kHighMask = (std::uint64_t{1} << 12) - 1;
constexpr std::int64_t kMaxMs = (std::int64_t{1} << 48) - 1;

// Draws from the operating system's entropy source on every call; ids must not repeat across processes
// that start at the same moment, which a seeded engine could not promise.
std::uint64_t random_u64() {
  // One device per thread, so draws need no lock; each yields 32 bits, hence two per result.
  static thread_local std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) | device();
}

// Formats 16 bytes as 8-4-4-4-12 lower-case hexadecimal groups.
std::string format(const std::array<std::uint8_t, 16>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Two digits per byte put the hyphens at text positions 8, 13, 18 and 23, where the parser
    // looks for them.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0x0F];
  }
  return out;
}

// Writes the low `count` bytes of `value`, highest first, and drops anything above them: 0x7ABC
// with a count of 2 gives 7A BC.
void put_big_endian(std::array<std::uint8_t, 16>& bytes, std::size_t at, std::uint64_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (count - 1 - i)));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The 32 digits of `t` read into `out`; false when some character is not a hexadecimal digit.
bool read_hex_digits(std::string_view t, UuidBytes& out) {
  // Reads 32 characters without checking the length, so callers check it first. On failure `out`
  // may be partly filled.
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
  // The size test comes first, so the four index reads stay in range.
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

}  // namespace

// Braces may enclose either form, but the URN prefix takes only the hyphenated one. Version and
// variant bits are not checked.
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

std::string format_uuid(const UuidBytes& bytes) { return format(bytes); }

std::string new_v4() {
  std::array<std::uint8_t, 16> bytes{};
  put_big_endian(bytes, 0, random_u64(), 8);
  put_big_endian(bytes, 8, random_u64(), 8);
  // Version and variant overwrite six random bits, leaving 122: a byte 6 of 0xAB becomes 0x4B, a
  // byte 8 of 0xFF becomes 0xBF.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return format(bytes);
}

// One generator serves all threads, so their ids share one counter.
std::string new_v7() {
  static V7Generator generator;
  return generator.next();
}

std::string V7Generator::next() {
  const auto since_epoch = clock_->now().time_since_epoch();
  std::int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // Keeps the time within the six bytes written below; a clock before 1970 counts as 0.
  now_ms = std::clamp<std::int64_t>(now_ms, 0, kMaxMs);

  std::lock_guard lock(mutex_);
  // The clock is read before the lock, so a thread may arrive with an older time than the last one
  // used. That case, like a clock set back, continues the counter below.
  if (now_ms > last_ms_) {
    last_ms_ = now_ms;
    // The top bit starts clear, so at least 2048 carries from the low part fit before the counter
    // runs out.
    counter_high_ = random_u64() & (kHighMask >> 1);
    counter_low_ = random_u64() & kLowMask;
  } else if (counter_low_ < kLowMask) {
    ++counter_low_;
  } else if (counter_high_ < kHighMask) {
    counter_low_ = 0;
    ++counter_high_;
  } else {
    // The counter of this millisecond is used up: borrow the next millisecond.
    last_ms_ = std::min(last_ms_ + 1, kMaxMs);
    // Until the clock passes the borrowed millisecond, further calls keep counting within it.
    counter_high_ = 0;
    counter_low_ = random_u64() & (kLowMask >> 1);
  }

  std::array<std::uint8_t, 16> bytes{};
  // Time, then high counter, then low counter, so that byte order and text order follow the order
  // of creation.
  put_big_endian(bytes, 0, static_cast<std::uint64_t>(last_ms_), 6);
  put_big_endian(bytes, 6, 0x7000 | counter_high_, 2);
  put_big_endian(bytes, 8, (std::uint64_t{0x2} << 62) | counter_low_, 8);
  return format(bytes);
}

}  // namespace orlix::uuid
