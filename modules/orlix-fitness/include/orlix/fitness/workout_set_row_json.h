// The record state of a workout-set row: a fixed JSON text of all 35 columns, compared (through its digest)
// before a change proposed against the set is applied.
//   std::string before = fitness::workout_set_row_json(row);
// Members in column order with the column names as keys; absent values as null, floats at 32-bit precision
// (null when not finite), the three flags always true or false, created_at ending in Z. Equal rows give equal
// texts, and any change of a value changes the text.
#pragma once

#include <string>

#include "orlix/fitness/workout_set.h"

namespace orlix::fitness {

std::string workout_set_row_json(const workout_set::Model& row);

}  // namespace orlix::fitness
