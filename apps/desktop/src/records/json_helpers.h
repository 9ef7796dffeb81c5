// Optional JSON texts read leniently, and record texts with a fallback, for stored columns where a missing or
// broken text must not fail the command.
//   std::optional<json::Value> timestamps = commands::parse_json_value_opt(row.word_timestamps);
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orlix/core/result.h"
#include "orlix/json/value.h"

namespace orlix::records {

// The text as a JSON value (nothing but white space may follow it); none when the text is absent or does not
// parse (the error is dropped).
std::optional<json::Value> parse_json_value_opt(std::optional<std::string_view> text);

// The written text, or "{}" when writing failed (the error is dropped).
std::string json_text_or_empty_object(Result<std::string> written);

}  // namespace orlix::records
