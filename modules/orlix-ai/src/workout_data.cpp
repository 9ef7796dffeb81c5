/*
 * Converts a workout to a JSON value by delegating to json::to_value().
 */
#include "orlix/ai/workout_data.h"

#include "orlix/json/to_value.h"

namespace orlix::ai {

json::Value WorkoutData::serialize(const WorkoutData& workout) { return json::to_value(workout); }

}  // namespace orlix::ai
