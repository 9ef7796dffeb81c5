// A small reader for the fixed date-time forms that stored texts may take besides RFC 3339.
#pragma once

#include <optional>
#include <string_view>

#include "orlix/core/timestamp.h"

namespace orlix::db {

// Reads `text` against `form`, which is made of these items and literal characters:
//   %F   date "YYYY-MM-DD"          %R   "HH:MM"          %T   "HH:MM:SS"
//   %.f  an optional fraction: "." and 1 or more digits (digits past the ninth are ignored)
//   %:z  an offset "+HH:MM" or "-HH:MM"
// The whole text must match. The result is the UTC instant: the offset is subtracted when the form has one,
// otherwise the time is taken as UTC. nullopt when the text does not match, names no real date or time, or
// lies outside the Timestamp range.
std::optional<time::Timestamp> parse_date_time_form(std::string_view text, std::string_view form);

}  // namespace orlix::db
