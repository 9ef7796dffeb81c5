/*
 * Turns the JSON text of a list operations reply into a typed result or error.
 */
#include "orlix/ai/list_operations_result.h"

#include "orlix/json/convert.h"

namespace orlix::ai {

Result<ListOperationsResult> read_list_operations_result(std::string_view text) {
  return json::from_text<ListOperationsResult>(text);
}

}  // namespace orlix::ai
