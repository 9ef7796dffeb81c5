// Random (version 4) and time-ordered (version 7) UUIDs as 36-character lower-case hyphenated text,
// "0190a6d2-5c3e-7a41-9f0b-3d2e1c4b5a69". Version 7 ids begin with the Unix time in milliseconds, so they
// sort by creation time as text; ids from one generator are strictly increasing even when several are made
// in the same millisecond or the clock steps back.
//   std::string object_id = uuid::new_v7();
// The free functions and the generators are safe to call from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/core/clock.h"

namespace orlix::uuid {

// A fresh random UUID (122 random bits).
std::string new_v4();

// A fresh time-ordered UUID from the process-wide generator on the system clock.
std::string new_v7();

// The 16 bytes of a UUID in standard (big-endian) order.
using UuidBytes = std::array<std::uint8_t, 16>;

// Whether `text` reads as a UUID: 36 characters with hyphens, 32 hexadecimal digits, either of those between
// braces, or the hyphenated form after "urn:uuid:"; digits in either case.
bool is_uuid_text(std::string_view text);
// The bytes of a UUID text; none when is_uuid_text(text) is false.
std::optional<UuidBytes> parse_uuid_bytes(std::string_view text);
// The hyphenated lower-case text of 16 UUID bytes, 36 characters.
std::string format_uuid(const UuidBytes& bytes);

// Makes version 7 UUIDs in strictly increasing order. Within one millisecond, and when the clock reads
// earlier than the last id, the 74 bits after the time act as a counter from the last id; a new millisecond
// starts the counter at a random value with its top bit clear, leaving room for 2^73 further ids.
class V7Generator {
 public:
  explicit V7Generator(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  std::string next();

 private:
  std::mutex mutex_;
  const time::Clock* clock_;
  std::int64_t last_ms_ = -1;
  std::uint64_t counter_high_ = 0;  // 12 bits (rand_a)
  std::uint64_t counter_low_ = 0;   // 62 bits (rand_b)
};

}  // namespace orlix::uuid
