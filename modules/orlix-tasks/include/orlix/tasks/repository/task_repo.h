// The task module's writes of `tasks` rows. Rows are soft-deleted: deletion sets `deleted_at`.
//   TaskRepository tasks;
//   auto tx = db::Transaction::begin(conn);
//   auto rows = tasks.delete_by_note_id_on(conn, note_id, user_id);   // on the caller's transaction
// Holds no state but its clock and opens no transaction. Database failures come back as the database variant
// of error::Error ("Database error: ..."), which callers report after their own prefix.
#pragma once

#include <cstdint>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/db/connection.h"

namespace orlix::tasks {

class TaskRepository {
 public:
  explicit TaskRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // Sets `deleted_at` = now on every live task of `user_id` made from `note_id`, whatever its owner key, in
  // one UPDATE on `conn` (the caller's transaction when it deletes the note); tasks deleted earlier keep
  // their time. Returns the number of rows changed and logs "Tasks soft deleted for note" when it is not 0.
  Result<std::uint64_t> delete_by_note_id_on(db::Connection& conn, std::int64_t note_id,
                                             std::int64_t user_id) const;

 private:
  const time::Clock* clock_;
};

}  // namespace orlix::tasks
