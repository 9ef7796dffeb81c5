// Reading one field of a stored or provider-shaped JSON item under a list of alias keys, as the transcript
// segment readers do: a text ("text", "word", "content") or a time ("start_ms", "startMs", "start", ...).
//   auto text = types::first_string_field(item, {"text", "word", "content"});
//   auto start = types::first_number_field(item, {"start_ms", "startMs", "start_time_ms", "start"});
// Pure; never fails: a value of the wrong JSON type is passed over, a non-object gives nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orlix/json/value.h"

namespace orlix::capture::types {

// The first alias whose value is a JSON string (an empty one included); other JSON types are passed over.
std::optional<std::string> first_string_field(const json::Value& value, const std::array<std::string_view, 3>& aliases);

// The first alias that holds a JSON number, in milliseconds: zero, negative or non-finite gives 0; above 0 and
// below 1000 is taken as seconds (× 1000); from 1000 up as milliseconds; each rounded to the nearest integer,
// halves away from zero, and saturating at the largest unsigned 64-bit value. A number written as a string
// is passed over.
std::optional<std::uint64_t> first_number_field(const json::Value& value, std::span<const std::string_view> aliases);

}  // namespace orlix::capture::types
