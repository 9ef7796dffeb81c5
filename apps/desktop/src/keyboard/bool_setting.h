// The keyboard features' reading of a yes/no setting stored as text. Unlike the dictation's reader, a value it
// does not recognise is false, not the default: only a missing setting takes the default. Pure.
//   parse_bool_setting(" TRUE ", false) -> true;   parse_bool_setting("maybe", true) -> false
#pragma once

#include <optional>
#include <string_view>

namespace orlix::keyboard {

// No value: `default_value`. Otherwise true exactly for "1", "on", "yes" and "true" after trimming white space
// and lower-casing ASCII letters; anything else, the empty text included, is false.
bool parse_bool_setting(std::optional<std::string_view> value, bool default_value);

}  // namespace orlix::keyboard
