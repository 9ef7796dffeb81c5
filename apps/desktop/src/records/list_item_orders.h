// The new order of a list's items as `reorder_list_items` receives it (member "orders" of its argument
// "input"): pairs of a list item's id and the position the command gives it, each written as a JSON array of
// exactly two numbers, never as an object.
//   auto orders = reorder_pairs_from_value(input["orders"]);   // [[12, 0], [7, 1]]
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/json/convert.h"
#include "orlix/json/tuple_codec.h"

namespace orlix::records {

// (list item id, position)
using ReorderPair = std::pair<std::int64_t, std::int32_t>;

// The pairs in the order given, duplicates kept. A pair that is not an array of two fails with "a tuple of
// size 2" as the wanted part; one of more than two fails with "fewer elements in array" once both were read.
inline Result<std::vector<ReorderPair>> reorder_pairs_from_value(const json::Value& value) {
  return json::from_value<std::vector<ReorderPair>>(value);
}

}  // namespace orlix::records
