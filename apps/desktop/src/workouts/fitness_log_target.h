// The log target the workout commands write under.
#pragma once

#include <string_view>

namespace orlix::workouts {

inline constexpr std::string_view kFitnessTarget = "orlix_desktop_lib::commands::fitness";

}  // namespace orlix::workouts
