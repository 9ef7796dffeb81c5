// The JSON columns that sync documents embed (a note's metadata, a task's action payload): stored text read as
// the JSON value a document carries. Text that is not JSON is carried as a JSON string holding it unchanged,
// so nothing stored is lost; a repeated object key keeps its last value, as a generic JSON object does. The
// value is written back to its column with json::value_to_json_text_opt (compact, object keys ascending).
//   doc.metadata = sync::parse_optional_json(note.metadata);
// Pure; safe on any thread.
#pragma once

#include <optional>
#include <string>

#include "orlix/json/value.h"

namespace orlix::sync {

// Absent stays absent; text that parses as JSON gives that value; any other text gives a JSON string.
std::optional<json::Value> parse_optional_json(const std::optional<std::string>& stored);

}  // namespace orlix::sync
