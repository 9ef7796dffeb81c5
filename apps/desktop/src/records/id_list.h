// Lists of record ids sent by the front end, such as the note and task ids of an Ask history turn. Neither the
// sign of the ids nor the length of the list is limited here: the commands check both where they matter.
//   auto note_ids = vec_i64_from_value(turn["noteIds"]);
#pragma once

#include <cstdint>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/json/convert.h"

namespace orlix::records {

// The ids in the order given, duplicates kept; each must be an integer within the signed 64-bit range.
inline Result<std::vector<std::int64_t>> vec_i64_from_value(const json::Value& value) {
  return json::from_value<std::vector<std::int64_t>>(value);
}

}  // namespace orlix::records
