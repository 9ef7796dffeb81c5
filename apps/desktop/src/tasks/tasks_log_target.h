// The log target the task commands and their room write under.
#pragma once

#include <string_view>

namespace orlix::tasks {

inline constexpr std::string_view kTasksTarget = "orlix_desktop_lib::commands::tasks";

}  // namespace orlix::tasks
