/*
 * Runs the task list, the statistics and the edits against a connection the caller supplies. Each
 * edit hands a lambda to in_one_transaction and returns early from it with the first failure, so
 * the order inside the lambda is checks, task write, reminder step. Create, update and reopen
 * rebuild the reminder from the row just stored, while complete and delete only remove reminders.
 * Errors from the task module go through task_failure and those from the shared repositories
 * through store_failure.
 */
#include "tasks/task_edits.h"

#include <utility>

#include "orlix/db/repository/activity.h"
#include "orlix/tasks/repository/task_repo.h"
#include "tasks/in_one_transaction.h"
#include "tasks/task_references.h"

namespace orlix::tasks {
namespace {

constexpr std::uint64_t kListedTasks = 100;

// The project is checked first, so when both ids are unknown the caller sees "Project not found".
// An absent id passes, which lets an update that touches neither link go straight on.
TaskRoomResult<std::monostate> ensure_references(db::Connection& conn, const TaskScope& scope,
                                                 std::optional<std::int64_t> project_id,
                                                 std::optional<std::int64_t> contact_id) {
  if (auto project = ensure_project_exists(conn, scope.owner_key, scope.user_id, project_id); !project) return project;
  return ensure_contact_exists(conn, scope.owner_key, scope.user_id, contact_id);
}

// The lookup answers on two levels: a failed query is passed on as its own error, while a query
// that worked but matched no row becomes "not found" with the id. Both are ruled out before the
// double dereference, so callers get a plain row.
TaskRoomResult<task::Model> find_live_task(db::Connection& conn, const TaskRepository& repo, const TaskScope& scope,
                                           std::int64_t task_id) {
  auto found = repo.find_by_id(conn, scope.owner_key, scope.user_id, task_id);
  if (!found) return task_failure(found.error());
  if (!*found) return task_failure(TaskError::not_found(task_id));
  return std::move(**found);
}

// For the edits after which the task can have no reminder at all. The other edits use
// with_synced_reminder, which deletes and then inserts again if needed.
TaskRoomResult<std::monostate> delete_reminders(db::Connection& conn, const time::Clock& clock, const TaskScope& scope,
                                                std::int64_t task_id) {
  auto deleted = db::ActivityRepository(clock).delete_task_reminders(conn, scope.user_id, scope.owner_key, task_id);
  if (!deleted) return store_failure(deleted.error());
  return std::monostate{};
}

// The stored row once its reminder follows it.
TaskRoomResult<task::Model> with_synced_reminder(db::Connection& conn, const time::Clock& clock, const TaskScope& scope,
                                                 task::Model stored) {
  // Must come after the task write, because the reminder takes its title, body, time and priority
  // from the stored row and not from the input.
  if (auto synced = sync_task_reminder(conn, scope.owner_key, stored, scope.user_id, clock); !synced) {
    return synced.error();
  }
  return stored;
}

NewTask new_task_of(const records::CreateTaskInput& input) {
  return NewTask{
      .title = input.title,
      .description = input.description,
      .project_id = input.project_id,
      .contact_id = input.contact_id,
      .assignee = input.assignee,
      .next_action = input.next_action,
      .action_payload = input.action_payload,
      .due_date = input.due_date,
      .scheduled_at = input.scheduled_at,
      .priority = input.priority,
      .review_status = input.review_status,
      .action_type = input.action_type,
  };
}

// Carries the input's fields over as they are; the rule on allowed status changes is applied
// later, by update_existing, which also has the current row.
TaskChanges changes_of(const records::UpdateTaskInput& input) {
  return TaskChanges{
      .title = input.title,
      .description = input.description,
      .status = input.status,
      .priority = input.priority,
      .assignee = input.assignee,
      .due_date = input.due_date,
      .project_id = input.project_id,
      .contact_id = input.contact_id,
      .next_action = input.next_action,
      .review_status = input.review_status,
      .action_type = input.action_type,
      .action_payload = input.action_payload,
      .scheduled_at = input.scheduled_at,
  };
}

// The account fields are set whether or not there are filters, so a filter can narrow the caller's
// own tasks but cannot reach another account's.
TaskQuery query_of(const TaskScope& scope, const std::optional<records::TaskFilterInput>& filters) {
  TaskQuery query{.user_id = scope.user_id, .owner_key = scope.owner_key};
  if (filters) {
    query.project_id = filters->project_id;
    query.status = filters->status;
    query.priority = filters->priority;
    query.assignee = filters->assignee;
    query.due_before = filters->due_before;
    query.due_after = filters->due_after;
  }
  return query;
}

}  // namespace

TaskRoomResult<std::vector<task::Model>> list_tasks(db::Connection& conn, const time::Clock& clock, const TaskScope& scope,
                                                    const std::optional<records::TaskFilterInput>& filters) {
  // Reads one page from the start, so matches after the hundredth are not returned and the result
  // does not say that more exist.
  auto page = TaskRepository(clock).list_page(conn, query_of(scope, filters), 0, kListedTasks);
  if (!page) return task_failure(page.error());
  return std::move(page->rows);
}

TaskRoomResult<TaskStats> task_stats(db::Connection& conn, const time::Clock& clock, const TaskScope& scope) {
  auto stats = TaskService(clock).get_stats(conn, scope.owner_key, scope.user_id);
  if (!stats) return task_failure(stats.error());
  return *stats;
}

TaskRoomResult<task::Model> create_task(db::Connection& conn, const time::Clock& clock, const TaskScope& scope,
                                        const records::CreateTaskInput& input) {
  // The lambda spells out its return type because its returns differ: some give a bare failure and
  // the last a full result, which the compiler could not deduce to one type.
  return in_one_transaction(conn, [&]() -> TaskRoomResult<task::Model> {
    // Checked inside the transaction, so the lookups and the insert that relies on them belong to
    // the same unit of work.
    if (auto refs = ensure_references(conn, scope, input.project_id, input.contact_id); !refs) return refs.error();
    auto created = TaskService(clock).create(conn, new_task_of(input), scope.owner_key, scope.user_id);
    if (!created) return task_failure(created.error());
    return with_synced_reminder(conn, clock, scope, std::move(*created));
  });
}

TaskRoomResult<task::Model> update_task(db::Connection& conn, const time::Clock& clock, const TaskScope& scope,
                                        std::int64_t task_id, const records::UpdateTaskInput& input) {
  return in_one_transaction(conn, [&]() -> TaskRoomResult<task::Model> {
    // Comes before the task is read: an update naming both an unknown project and an unknown task
    // fails with "Project not found".
    if (auto refs = ensure_references(conn, scope, input.project_id, input.contact_id); !refs) return refs.error();
    const TaskRepository repo(clock);
    auto row = find_live_task(conn, repo, scope, task_id);
    if (!row) return row.error();
    // The row just read goes in with the changes, so the update is judged against the state found
    // in this transaction.
    auto updated = repo.update_existing(conn, *row, changes_of(input));
    if (!updated) return task_failure(updated.error());
    // Runs for every update, not only for a changed schedule, since a new title, description,
    // priority or status also alters the reminder or ends the need for it.
    return with_synced_reminder(conn, clock, scope, std::move(*updated));
  });
}

TaskRoomResult<task::Model> complete_task(db::Connection& conn, const time::Clock& clock, const TaskScope& scope,
                                          std::int64_t task_id) {
  return in_one_transaction(conn, [&]() -> TaskRoomResult<task::Model> {
    const TaskRepository repo(clock);
    auto row = find_live_task(conn, repo, scope, task_id);
    if (!row) return row.error();
    // Tested before the write so that completing a done task gives its own message instead of the
    // general transition error.
    if (row->status == TaskStatus::Done) return task_failure(TaskError::already_completed());
    auto updated = repo.update_existing(conn, *row, TaskChanges{.status = TaskStatus::Done});
    if (!updated) return task_failure(updated.error());
    // Deleting is enough here: a done task never qualifies for a reminder, so a sync would delete
    // the same rows and then stop.
    if (auto deleted = delete_reminders(conn, clock, scope, task_id); !deleted) return deleted.error();
    // The dereferenced value is not a local variable, so without std::move the row would be copied
    // into the result.
    return std::move(*updated);
  });
}

TaskRoomResult<task::Model> reopen_task(db::Connection& conn, const time::Clock& clock, const TaskScope& scope,
                                        std::int64_t task_id) {
  return in_one_transaction(conn, [&]() -> TaskRoomResult<task::Model> {
    const TaskRepository repo(clock);
    auto row = find_live_task(conn, repo, scope, task_id);
    if (!row) return row.error();
    // Sets only the status and has no check of its own for an already pending task; that refusal
    // comes from update_existing.
    auto updated = repo.update_existing(conn, *row, TaskChanges{.status = TaskStatus::Pending});
    if (!updated) return task_failure(updated.error());
    // Completing removed the unsent reminder, so it has to be built anew. A reopened task whose
    // action type is not reminder, or which has no scheduled time, gets none.
    return with_synced_reminder(conn, clock, scope, std::move(*updated));
  });
}

TaskRoomResult<std::monostate> delete_task(db::Connection& conn, const time::Clock& clock, const TaskScope& scope,
                                           std::int64_t task_id) {
  return in_one_transaction(conn, [&]() -> TaskRoomResult<std::monostate> {
    // The scoped delete reports a missing task itself, so no separate read comes first. Reminders
    // go second: for an unknown id the call ends here and no reminder is touched.
    auto deleted = TaskRepository(clock).delete_scoped(conn, scope.owner_key, scope.user_id, task_id);
    if (!deleted) return task_failure(deleted.error());
    return delete_reminders(conn, clock, scope, task_id);
  });
}

}  // namespace orlix::tasks
