/*
 * Reads an optional setting text as a bool by comparing a trimmed, lower-cased copy with four
 * accepted words, after handling a missing value.
 */
#include "keyboard/bool_setting.h"

#include <string>

#include "orlix/core/ascii_case.h"
#include "orlix/core/white_space.h"

namespace orlix::keyboard {

bool parse_bool_setting(std::optional<std::string_view> value, bool default_value) {
  if (!value) return default_value;
  const std::string word = text::to_ascii_lowercase(text::trim_white_space(*value));
  return word == "1" || word == "on" || word == "yes" || word == "true";
}

}  // namespace orlix::keyboard
