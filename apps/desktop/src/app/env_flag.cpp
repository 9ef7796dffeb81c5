#include "app/env_flag.h"

#include <cstdlib>

#include "orlix/core/white_space.h"

namespace orlix::app {
namespace {

bool equals_ascii_lowercased(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c) != lower[i]) return false;
  }
  return true;
}

}  // namespace

bool is_truthy_env_value(std::string_view value) {
  // A value with white space inside ("y es") splits into several pieces and is never truthy.
  const auto pieces = text::split_white_space(value);
  if (pieces.size() != 1) return false;
  for (std::string_view truthy : {"1", "true", "yes", "on"}) {
    if (equals_ascii_lowercased(pieces.front(), truthy)) return true;
  }
  return false;
}

bool env_flag_is_set(const char* name) {
  // The truthy texts are ASCII, so a value that is not valid UTF-8 can never match one.
  const char* value = std::getenv(name);
  return value != nullptr && is_truthy_env_value(value);
}

}  // namespace orlix::app
