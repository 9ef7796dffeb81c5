// What the workout commands share about failures: the log target they write under, and a fitness error as the
// text a reply carries.
#pragma once

#include <string_view>

#include "orlix/fitness/fitness_error.h"
#include "records/text_or.h"

namespace orlix::workouts {

inline constexpr std::string_view kFitnessTarget = "orlix_desktop_lib::commands::fitness";

inline records::FailureText text_of(const fitness::FitnessError& e) { return {e.to_string()}; }

}  // namespace orlix::workouts
