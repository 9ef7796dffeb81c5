/*
 * Creates agent tasks as pending and records when they start, complete or fail. Each later step
 * goes through update(), which loads the row by id, lets a callback change it and writes it back.
 * The current status is not consulted there, so the order of the steps is up to the caller. Times
 * come from the repository's clock, not from the database.
 */
#include "orlix/db/repository/agent_tasks.h"

#include "repository/sql.h"

namespace orlix::db {
namespace {

// Applied to the errors of queries, mapping and writes alike. The not-found error in update() is
// returned directly and does not pass through here.
error::Error as_message(error::Error e) { return error::to_text_copy(e); }

}  // namespace

Result<agent_task::Model> AgentTaskRepository::create(Connection& conn, std::string_view agent_id,
                                                      std::string_view input_json,
                                                      std::optional<std::string_view> prompt_version,
                                                      std::int32_t priority,
                                                      std::optional<std::int32_t> estimated_cost) const {
  ChangeSet changes = agent_task::kMapping.new_change_set();
  changes.set("agent_id", agent_id);
  changes.set("status", AgentTaskStatus::Pending);
  changes.set("priority", priority);
  changes.set("input_json", input_json);
  // Result, error, actual cost and the later times are written as explicit NULLs, since none of
  // them is known for a pending task.
  changes.set_value("output_json", SqlValue());
  changes.set_value("error_message", SqlValue());
  changes.set("prompt_version",
              prompt_version ? std::optional<std::string>(std::string(*prompt_version)) : std::nullopt);
  changes.set("estimated_cost", estimated_cost);
  changes.set_value("actual_cost", SqlValue());
  changes.set("created_at", OffsetDateTime{clock_->now()});
  changes.set_value("started_at", SqlValue());
  changes.set_value("completed_at", SqlValue());
  changes.set_value("cancelled_at", SqlValue());
  auto inserted = agent_task::kMapping.insert(conn, changes);
  if (!inserted) return as_message(std::move(inserted).error());
  return inserted;
}

// The callback runs once, between reading and writing, with a single clock reading. The template
// is defined in this source file, so it can be instantiated only by the methods that follow it
// here.
template <class Change>
Result<agent_task::Model> AgentTaskRepository::update(Connection& conn, std::int64_t id, Change change) const {
  auto row = detail::query_first(conn, "SELECT agent_tasks.* FROM agent_tasks WHERE agent_tasks.id = ? LIMIT 1", {id});
  if (!row) return as_message(std::move(row).error());
  // An unknown id is an error here, so a callback never runs without a stored row.
  if (!*row) return error::Error::not_found("Agent task not found");
  auto stored = agent_task::kMapping.read(**row);
  if (!stored) return as_message(std::move(stored).error());
  ChangeSet changes = agent_task::kMapping.change_set_of(*stored);
  change(changes, OffsetDateTime{clock_->now()});
  auto updated = agent_task::kMapping.update(conn, changes);
  if (!updated) return as_message(std::move(updated).error());
  return updated;
}

Result<agent_task::Model> AgentTaskRepository::mark_running(Connection& conn, std::int64_t id) const {
  return update(conn, id, [](ChangeSet& changes, const OffsetDateTime& now) {
    changes.set("status", AgentTaskStatus::Running);
    // Marking a task as running again replaces the earlier start time.
    changes.set("started_at", now);
  });
}

Result<agent_task::Model> AgentTaskRepository::complete(Connection& conn, std::int64_t id,
                                                        std::string_view output_json,
                                                        std::optional<std::int32_t> actual_cost) const {
  // Capturing by reference is fine because update() calls the lambda before it returns and does
  // not keep it.
  return update(conn, id, [&](ChangeSet& changes, const OffsetDateTime& now) {
    changes.set("status", AgentTaskStatus::Completed);
    changes.set("output_json", output_json);
    changes.set("actual_cost", actual_cost);
    changes.set("completed_at", now);
  });
}

Result<agent_task::Model> AgentTaskRepository::fail(Connection& conn, std::int64_t id,
                                                    std::string_view error_message) const {
  return update(conn, id, [&](ChangeSet& changes, const OffsetDateTime& now) {
    changes.set("status", AgentTaskStatus::Failed);
    changes.set("error_message", error_message);
    // A failed task gets completed_at too, so that column marks the end of the work whatever the
    // outcome, and the status tells the two apart. The stored output_json is not touched.
    changes.set("completed_at", now);
  });
}

}  // namespace orlix::db
