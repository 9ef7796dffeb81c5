/*
 * Adds proposed tags to a list while a caller-owned set of lower-cased names keeps out repeats.
 * The same set must accompany the list across calls.
 */
#include "records/extraction_items.h"

#include "orlix/core/ascii_case.h"
#include "orlix/core/white_space.h"

namespace orlix::records {

bool push_unique_extraction_item(std::set<std::string>& seen, std::vector<ai::Tag>& tags, std::string_view name,
                                 ai::TagCategory category, float confidence) {
  const std::string_view trimmed = text::trim_white_space(name);
  if (trimmed.empty()) return false;
  // One insert both tests and records the key. The first proposal wins: a later "tasks" is dropped
  // even with a higher confidence.
  if (!seen.insert(text::to_ascii_lowercase(trimmed)).second) return false;
  tags.push_back(ai::Tag{.name = std::string(trimmed), .confidence = confidence, .category = category});
  return true;
}

}  // namespace orlix::records
