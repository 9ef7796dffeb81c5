/*
 * Renders a JSON error, adding the position unless line is 0, which marks an error without one.
 */
#include "orlix/json/json_error.h"

#include <fmt/format.h>

namespace orlix::json {

std::string JsonError::to_string() const {
  if (line == 0) return message;
  return fmt::format("{} at line {} column {}", message, line, column);
}

}  // namespace orlix::json
