/*
 * Parses stored text as JSON. Text that does not parse is kept as a JSON string instead of
 * failing, and absent text stays absent.
 */
#include "orlix/sync/optional_json.h"

#include <nlohmann/json.hpp>

#include "orlix/json/convert.h"

namespace orlix::sync {

std::optional<json::Value> parse_optional_json(const std::optional<std::string>& stored) {
  if (!stored) return std::nullopt;
  Result<json::Value> parsed = json::parse_value_keeping_last(*stored);
  if (parsed) return std::move(parsed).value();
  return json::Value(*stored);
}

}  // namespace orlix::sync
