// Bookkeeping rows of background AI tasks (`agent_tasks`): created pending, marked running, then completed or
// failed. Tasks have no owner column and are addressed by id alone.
//   AgentTaskRepository tasks;
//   auto task = tasks.create(conn, "note_processing", input_json, "extract-v1.9", 1, std::nullopt);
//   tasks.mark_running(conn, task->id);  ...  tasks.complete(conn, task->id, output_json, std::nullopt);
// No state check is made: a failed task can be marked running again. Each update is a read and a separate
// UPDATE; the later of two concurrent updates wins. Times are written with the offset +00:00. Failures are
// NotFound "Agent task not found" or the DatabaseMessage variant ("Database error: ...").
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/agent_task.h"

namespace orlix::db {

class AgentTaskRepository {
 public:
  explicit AgentTaskRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // Inserts a pending task with `created_at` = now and no output, error, cost or progress times.
  Result<agent_task::Model> create(Connection& conn, std::string_view agent_id, std::string_view input_json,
                                   std::optional<std::string_view> prompt_version, std::int32_t priority,
                                   std::optional<std::int32_t> estimated_cost) const;

  // Status "running", `started_at` = now.
  Result<agent_task::Model> mark_running(Connection& conn, std::int64_t id) const;
  // Status "completed" with the output and actual cost, `completed_at` = now.
  Result<agent_task::Model> complete(Connection& conn, std::int64_t id, std::string_view output_json,
                                     std::optional<std::int32_t> actual_cost) const;
  // Status "failed" with the message, `completed_at` = now; `started_at` stays as it was.
  Result<agent_task::Model> fail(Connection& conn, std::int64_t id, std::string_view error_message) const;

 private:
  // Loads the task, lets `change` mark columns on its change set and writes them.
  template <class Change>
  Result<agent_task::Model> update(Connection& conn, std::int64_t id, Change change) const;

  const time::Clock* clock_;
};

}  // namespace orlix::db
