// The task module's writes of `tasks` rows and the task lists other features share. Rows are soft-deleted:
// deletion sets `deleted_at`, and every list skips deleted rows. Lists are scoped to one user id and owner key
// together; "today" is the local calendar date at the repository clock's now.
//   TaskRepository tasks;
//   auto tx = db::Transaction::begin(conn);
//   auto rows = tasks.delete_by_note_id_on(conn, note_id, user_id);   // on the caller's transaction
//   auto late = tasks.list_overdue(conn, owner_key, user_id);
// Holds no state but its clock and opens no transaction. Database failures come back as the database variant
// of error::Error ("Database error: ..."), which callers report after their own prefix.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/connection.h"
#include "orlix/tasks/task.h"

namespace orlix::tasks {

class TaskRepository {
 public:
  explicit TaskRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // Sets `deleted_at` = now on every live task of `user_id` made from `note_id`, whatever its owner key, in
  // one UPDATE on `conn` (the caller's transaction when it deletes the note); tasks deleted earlier keep
  // their time. Returns the number of rows changed and logs "Tasks soft deleted for note" when it is not 0.
  Result<std::uint64_t> delete_by_note_id_on(db::Connection& conn, std::int64_t note_id,
                                             std::int64_t user_id) const;

  // The open tasks (pending or in progress), at most `limit`: dated before undated, earliest due date first,
  // then high before medium before low, in progress before pending, newest first.
  Result<std::vector<task::Model>> list_open(db::Connection& conn, std::int64_t user_id, std::string_view owner_key,
                                             std::uint64_t limit) const;

  // The tasks neither done nor cancelled whose due date is before today, earliest first. Undated tasks are never
  // overdue.
  Result<std::vector<task::Model>> list_overdue(db::Connection& conn, std::string_view owner_key,
                                                std::int64_t user_id) const;

  // The tasks neither done nor cancelled due from `first` to `last`, both included, earliest first.
  Result<std::vector<task::Model>> list_due_between(db::Connection& conn, std::int64_t user_id,
                                                    std::string_view owner_key, time::Date first,
                                                    time::Date last) const;

  // The briefing's focus tasks: neither done nor cancelled, due on or before today, and recent by one of a due
  // date on or after `window_start_date`, a creation or an update at or after `window_start`. Latest due date
  // first, then newest; at most `limit`.
  Result<std::vector<task::Model>> list_recent_focus(db::Connection& conn, std::int64_t user_id,
                                                     std::string_view owner_key, time::Timestamp window_start,
                                                     time::Date window_start_date, std::uint64_t limit) const;

 private:
  const time::Clock* clock_;
};

}  // namespace orlix::tasks
