// Record-state fingerprints: the SHA-256 of a row's fixed JSON text, as 64 lower-case hexadecimal digits. A
// change proposed against a task or a workout set carries the fingerprint of the row it was proposed for, and
// is applied only while the row still has that fingerprint.
//   if (commands::task_fingerprint(current) != action.precondition) return stale();
#pragma once

#include <string>

#include "orlix/fitness/workout_set.h"
#include "orlix/tasks/task.h"

namespace orlix::records {

std::string task_fingerprint(const tasks::task::Model& row);
std::string workout_set_fingerprint(const fitness::workout_set::Model& row);

}  // namespace orlix::records
