#include "records/sync_conflict_listing.h"

#include <utility>

#include "orlix/core/white_space.h"

namespace orlix::records {

Expected<json::Value, std::string> conflict_document_or_invalid(std::string_view stored_text) {
  if (text::trim_white_space(stored_text).empty()) return std::string(kInvalidConflict);
  auto parsed = json::parse_value(stored_text);
  if (!parsed) return std::string(kInvalidConflict);
  return std::move(*parsed);
}

Expected<std::optional<json::Value>, std::string> parse_conflict_document(std::string_view stored_text) {
  if (text::trim_white_space(stored_text).empty()) return std::optional<json::Value>();
  auto parsed = conflict_document_or_invalid(stored_text);
  if (!parsed) return std::move(parsed).error();
  return std::optional<json::Value>(std::move(*parsed));
}

}  // namespace orlix::records
