// Yes/no switches read from the environment, such as ORLIX_DISABLE_TRAY.
//   if (app::env_flag_is_set("ORLIX_DISABLE_TRAY")) log::warn(kAppTarget, "System tray disabled by ORLIX_DISABLE_TRAY");
// Pure apart from reading the environment; safe on any thread that does not change the environment.
#pragma once

#include <string_view>

namespace orlix::app {

// True when `value`, trimmed of surrounding white space and with ASCII letters lower-cased, is "1", "true",
// "yes" or "on"; every other value, the empty one included, is false.
bool is_truthy_env_value(std::string_view value);

// True when the variable `name` is set and its value is truthy (a value that is not valid UTF-8 never is).
bool env_flag_is_set(const char* name);

}  // namespace orlix::app
