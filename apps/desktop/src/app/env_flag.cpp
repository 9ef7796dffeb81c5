#include "app/env_flag.h"

#include <cstdlib>

#include "orlix/core/ascii_case.h"
#include "orlix/core/white_space.h"

namespace orlix::app {

bool is_truthy_env_value(std::string_view value) {
  // A value with white space inside ("y es") splits into several pieces and is never truthy.
  const auto pieces = text::split_white_space(value);
  if (pieces.size() != 1) return false;
  for (std::string_view truthy : {"1", "true", "yes", "on"}) {
    if (text::equals_ignoring_ascii_case(pieces.front(), truthy)) return true;
  }
  return false;
}

bool env_flag_is_set(const char* name) {
  // The truthy texts are ASCII, so a value that is not valid UTF-8 can never match one.
  const char* value = std::getenv(name);
  return value != nullptr && is_truthy_env_value(value);
}

}  // namespace orlix::app
