/*
 * Reads project operations from JSON text, handing any parse error to the caller.
 */
#include "orlix/ai/project_operations_result.h"

#include "orlix/json/convert.h"

namespace orlix::ai {

Result<ProjectOperationsResult> read_project_operations_result(std::string_view text) {
  return json::from_text<ProjectOperationsResult>(text);
}

}  // namespace orlix::ai
