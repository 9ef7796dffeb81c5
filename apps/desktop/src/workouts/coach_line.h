// The fitness screen's coaching line: one of eight, chosen by the clock.
#pragma once

#include <string_view>

#include "orlix/core/timestamp.h"

namespace orlix::workouts {

// The line of the whole second since 1970-01-01T00:00:00Z modulo 8; the first line before 1970.
std::string_view coach_line(time::Timestamp now);

}  // namespace orlix::workouts
