#include "records/record_fingerprint.h"

#include "orlix/fitness/workout_set_row_json.h"
#include "orlix/sync/digest.h"
#include "orlix/tasks/task_row_json.h"

namespace orlix::records {

std::string task_fingerprint(const tasks::task::Model& row) { return sync::sha256_hex(tasks::task_row_json(row)); }

std::string workout_set_fingerprint(const fitness::workout_set::Model& row) {
  return sync::sha256_hex(fitness::workout_set_row_json(row));
}

}  // namespace orlix::records
