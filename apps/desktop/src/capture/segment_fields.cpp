/*
 * Looks up alias keys in the caller's order and takes the first whose value has the wanted JSON
 * type. Numbers then pass through rounded_milliseconds, which tells seconds from milliseconds by
 * size alone.
 */
#include "capture/segment_fields.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace orlix::capture::types {

std::optional<std::string> first_string_field(const json::Value& value,
                                              const std::array<std::string_view, 3>& aliases) {
  if (!value.is_object()) return std::nullopt;
  for (const auto alias : aliases) {
    const auto found = value.find(alias);
    if (found != value.end() && found->is_string()) return found->get<std::string>();
  }
  return std::nullopt;
}

namespace {

std::uint64_t rounded_milliseconds(double v) {
  if (!std::isfinite(v) || v <= 0) return 0;
  // The unit changes sharply at 1000: 1.5 becomes 1500 and 999.9 becomes 999900, but 1000 stays
  // 1000.
  const double ms = std::round(v < 1000 ? v * 1000 : v);
  // 2^64 is the first double past the unsigned range.
  if (ms >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  // Defined only because of the checks above: casting a double outside the integer's range is
  // undefined behaviour.
  return static_cast<std::uint64_t>(ms);
}

}  // namespace

std::optional<std::uint64_t> first_number_field(const json::Value& value, std::span<const std::string_view> aliases) {
  if (!value.is_object()) return std::nullopt;
  for (const auto alias : aliases) {
    const auto found = value.find(alias);
    if (found != value.end() && found->is_number()) return rounded_milliseconds(found->get<double>());
  }
  return std::nullopt;
}

}  // namespace orlix::capture::types
