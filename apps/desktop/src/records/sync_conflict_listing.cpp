#include "records/sync_conflict_listing.h"

#include <utility>

#include "orlix/core/white_space.h"

namespace orlix::records {

TextOr<json::Value> conflict_document_or_invalid(std::string_view stored_text) {
  if (text::trim_white_space(stored_text).empty()) return FailureText{std::string(kInvalidConflict)};
  auto parsed = json::parse_value(stored_text);
  if (!parsed) return FailureText{std::string(kInvalidConflict)};
  return std::move(*parsed);
}

TextOr<std::optional<json::Value>> parse_conflict_document(std::string_view stored_text) {
  if (text::trim_white_space(stored_text).empty()) return std::optional<json::Value>();
  auto parsed = conflict_document_or_invalid(stored_text);
  if (!parsed) return FailureText{parsed.error()};
  return std::optional<json::Value>(std::move(*parsed));
}

}  // namespace orlix::records
