// Collecting proposed tags so that one name is proposed once, whatever its ASCII capitals or surrounding space.
//   std::set<std::string> seen;  std::vector<ai::Tag> tags;
//   dictation::push_unique_extraction_item(seen, tags, " Tasks ", ai::TagCategory::Topic, 0.82F);  // "Tasks"
//   dictation::push_unique_extraction_item(seen, tags, "tasks", ai::TagCategory::Topic, 0.5F);     // skipped
// Pure; safe on any thread.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/ai/extraction_result.h"

namespace orlix::records {

// Appends a tag with the trimmed name, the category and the confidence, unless the trimmed name is empty or its
// key (the trimmed name with A-Z lower-cased) is already in `seen`; the key is added to `seen`. True when added.
bool push_unique_extraction_item(std::set<std::string>& seen, std::vector<ai::Tag>& tags, std::string_view name,
                                 ai::TagCategory category, float confidence);

}  // namespace orlix::records
