#include "records/json_helpers.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "orlix/json/convert.h"

namespace orlix::records {

std::optional<json::Value> parse_json_value_opt(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  auto parsed = json::parse_value(*text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

std::string json_text_or_empty_object(Result<std::string> written) {
  if (!written) return "{}";
  return std::move(*written);
}

}  // namespace orlix::records
