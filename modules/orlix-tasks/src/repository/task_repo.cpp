// The writes of TaskRepository and its one-row read.
#include "orlix/tasks/repository/task_repo.h"

#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/log.h"
#include "orlix/core/text_limits.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/field_codec.h"
#include "repository/task_rows.h"

namespace orlix::tasks {
namespace {

using detail::kTaskRepoTarget;

// A task that is missing, soft deleted or in another scope gives no row in each case, so callers
// cannot tell these apart.
constexpr std::string_view kFindLive =
    "SELECT * FROM tasks WHERE id = ? AND user_id = ? AND owner_key = ? AND deleted_at IS NULL LIMIT 1";
// The expected state of update_if_unchanged; `updated_at IS ?` also matches a NULL expected as NULL.
constexpr std::string_view kUnchangedCondition =
    " WHERE id = ? AND user_id = ? AND owner_key = ? AND deleted_at IS NULL"
    " AND status = ? AND title = ? AND updated_at IS ?";

// Why a task may not carry `title`: blank, or longer than a receiving device would take.
std::optional<TaskError> title_refusal(std::string_view title) {
  // limit_refusal gives a text only when the title is refused; that text becomes the message of
  // the Validation error.
  if (auto why = text::limit_refusal("Title", title, kMaxTaskTitleChars, text::Blank::Refused)) {
    return TaskError::validation(std::move(*why));
  }
  return std::nullopt;
}

// The refusals shared by both updates, in the order they are checked.
std::optional<TaskError> refusal_of(const task::Model& row, const TaskChanges& changes) {
  // The deleted check comes first, so a deleted row is reported as such even when the status move
  // or the title would be refused too.
  if (row.deleted_at) return TaskError::deleted();
  if (changes.status && !can_transition_to(row.status, *changes.status)) {
    return TaskError::invalid_transition(row.status, *changes.status);
  }
  if (changes.title) return title_refusal(*changes.title);
  return std::nullopt;
}

// An empty optional leaves the entry untouched: absent means keep the column, not write NULL to
// it.
template <class T>
void set_if_present(db::ChangeSet& set, std::string_view column, const std::optional<T>& value) {
  if (value) set.set(column, *value);
}

// Marks each present field of `changes` as set, with `updated_at` = now.
void write_changes(db::ChangeSet& set, const TaskChanges& changes, time::Timestamp now) {
  set_if_present(set, "title", changes.title);
  set_if_present(set, "description", changes.description);
  set_if_present(set, "status", changes.status);
  set_if_present(set, "priority", changes.priority);
  set_if_present(set, "assignee", changes.assignee);
  set_if_present(set, "due_date", changes.due_date);
  set_if_present(set, "due_time", changes.due_time);
  set_if_present(set, "project_id", changes.project_id);
  set_if_present(set, "contact_id", changes.contact_id);
  set_if_present(set, "next_action", changes.next_action);
  set_if_present(set, "review_status", changes.review_status);
  set_if_present(set, "action_type", changes.action_type);
  set_if_present(set, "action_payload", changes.action_payload);
  set_if_present(set, "scheduled_at", changes.scheduled_at);
  // Set even when `changes` is empty, so a change set filled here has at least one set entry and
  // the UPDATE built from it has something after SET.
  set.set("updated_at", now);
}

// "UPDATE tasks SET a = ?, b = ?" over the set entries, with their values; the column names are the mapping's.
std::string update_of_set_entries(const db::ChangeSet& set, std::vector<db::SqlValue>& params) {
  // Entry i belongs to column i of the table, so the assignments come out in column order, not in
  // the order of the set() calls. With only title and updated_at set, the text has two `?` and
  // params gains two values in the same order. The result has no WHERE clause; the caller must
  // append one, or every row would be written.
  std::string sql = "UPDATE tasks SET ";
  const auto& entries = set.entries();
  bool first = true;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].state != db::EntryState::Set) continue;
    if (!first) sql += ", ";
    first = false;
    sql += set.table().columns[i].name;
    sql += " = ?";
    params.push_back(entries[i].value);
  }
  return sql;
}

}  // namespace

// Refuses a bad title before touching the database, then inserts the row and returns it as stored.
// Priority, review status and action type fall back to Medium, Auto and Task when the request
// leaves them out.
TaskResult<task::Model> TaskRepository::create_with_owner(db::Connection& conn, const NewTask& task,
                                                          std::optional<std::string_view> owner_key,
                                                          std::int64_t user_id) const {
  if (auto refused = title_refusal(task.title)) return std::move(*refused);
  db::ChangeSet set = task::kMapping.new_change_set();
  set.set("note_id", task.note_id);
  set.set("project_id", task.project_id);
  set.set("contact_id", task.contact_id);
  set.set("user_id", user_id);
  // Without an owner key the column is NULL. The scoped statements compare with `owner_key = ?`,
  // which is not true for NULL, so they do not find such a task.
  set.set_value("owner_key", owner_key ? db::SqlValue(std::string(*owner_key)) : db::SqlValue());
  set.set("title", std::string_view(task.title));
  set.set("description", task.description);
  // A new task starts as Pending whatever the request holds.
  set.set("status", TaskStatus::Pending);
  set.set("priority", task.priority.value_or(TaskPriority::Medium));
  set.set("assignee", task.assignee);
  set.set("due_date", task.due_date);
  set.set("due_time", task.due_time);
  set.set("next_action", task.next_action);
  set.set("review_status", task.review_status.value_or(TaskReviewStatus::Auto));
  set.set("action_type", task.action_type.value_or(TaskActionType::Task));
  set.set("action_payload", task.action_payload);
  set.set("scheduled_at", task.scheduled_at);
  set.set("source_text", task.source_text);
  set.set("confidence", task.confidence);
  set.set("created_at", clock_->now());
  auto stored = task::kMapping.insert(conn, set);
  if (!stored) return TaskError::database(std::move(stored).error());
  // The line is logged only once the transaction commits. The id is copied into the callback
  // because `stored` is moved from below and is gone when the method returns.
  conn.after_commit([id = stored->id] { log::info(kTaskRepoTarget, "Task created task_id={}", id); });
  return std::move(*stored);
}

// A task that is not found is an empty optional, not an error; the error side is for a failed
// read. Callers turn the empty case into NotFound themselves.
TaskResult<std::optional<task::Model>> TaskRepository::find_by_id(db::Connection& conn, std::string_view owner_key,
                                                                  std::int64_t user_id, std::int64_t task_id) const {
  return detail::read_first_task(conn, kFindLive,
                                 {db::SqlValue(task_id), db::SqlValue(user_id), db::SqlValue(std::string(owner_key))});
}

// The refusals judge `row` as the caller passed it, without reading the task again here. Use
// update_if_unchanged when the stored task must still match what was read.
TaskResult<task::Model> TaskRepository::update_existing(db::Connection& conn, const task::Model& row,
                                                        const TaskChanges& changes) const {
  if (auto refused = refusal_of(row, changes)) return std::move(*refused);
  const time::Timestamp now = clock_->now();
  db::ChangeSet set = task::kMapping.change_set_of(row);
  write_changes(set, changes, now);
  // An absent status compares unequal to Done, so a change of the title alone leaves completed_at
  // as it is.
  if (changes.status == TaskStatus::Done) set.set("completed_at", now);
  auto stored = task::kMapping.update(conn, set);
  if (!stored) return TaskError::database(std::move(stored).error());
  conn.after_commit([id = stored->id] { log::info(kTaskRepoTarget, "Task updated task_id={}", id); });
  return std::move(*stored);
}

// Puts the expected status, title and updated_at into the WHERE clause, so that check and write
// are one statement and no other write can fall between them. Only these three values are
// compared, besides id, scope and deletion; a difference in another column alone goes unnoticed.
TaskResult<task::Model> TaskRepository::update_if_unchanged(db::Connection& conn, std::string_view owner_key,
                                                            std::int64_t user_id, const task::Model& expected,
                                                            const TaskChanges& changes) const {
  // Settled from the expected row before any query. A row of another user or owner key gives the
  // same NotFound as an id that does not exist.
  const bool theirs = expected.id > 0 && expected.user_id == user_id && expected.owner_key == owner_key;
  if (!theirs) return TaskError::not_found(expected.id);
  if (auto refused = refusal_of(expected, changes)) return std::move(*refused);

  const time::Timestamp now = clock_->now();
  db::ChangeSet set = task::kMapping.new_change_set();
  // The set starts empty rather than from `expected`, so only the changed columns and updated_at
  // are written.
  write_changes(set, changes, now);
  if (changes.status) {
    // Leaving the status alone keeps completed_at; a move to any status other than Done clears it
    // to NULL.
    set.set("completed_at", *changes.status == TaskStatus::Done ? std::optional(now) : std::nullopt);
  }
  std::vector<db::SqlValue> params;
  std::string sql = update_of_set_entries(set, params);
  sql += kUnchangedCondition;
  // The SET values are already in params, so these six must follow them in the order of
  // kUnchangedCondition.
  params.insert(params.end(), {db::SqlValue(expected.id), db::SqlValue(user_id), db::SqlValue(std::string(owner_key)),
                               db::encode_field(expected.status), db::SqlValue(expected.title),
                               db::encode_field(expected.updated_at)});
  auto changed = db::execute_bound(conn, sql, params);
  if (!changed) return TaskError::database(std::move(changed).error());
  // Zero rows means the task was changed, soft deleted or removed since it was read. All of these
  // are reported as Conflict, because the count does not say which one happened.
  if (*changed != 1) return TaskError::conflict(expected.id);

  // The UPDATE yields only a count, so the row is read again to return its stored state.
  auto stored = find_by_id(conn, owner_key, user_id, expected.id);
  if (!stored) return std::move(stored).error();
  if (!*stored) return TaskError::not_found(expected.id);
  return std::move(**stored);
}

// A soft delete: the row stays and gets a deleted_at. Deleting the same task a second time gives
// NotFound, since the read skips deleted rows.
TaskResult<std::monostate> TaskRepository::delete_scoped(db::Connection& conn, std::string_view owner_key,
                                                         std::int64_t user_id, std::int64_t task_id) const {
  auto found = find_by_id(conn, owner_key, user_id, task_id);
  if (!found) return std::move(found).error();
  if (!*found) return TaskError::not_found(task_id);
  // Matches by id alone; the read above has already established the user and owner key.
  auto changed = db::execute_bound(conn, "UPDATE tasks SET deleted_at = ? WHERE id = ?",
                                   {db::encode_field(clock_->now()), db::SqlValue(task_id)});
  if (!changed) return TaskError::database(std::move(changed).error());
  // A row removed outright between the read and the write was not deleted by this call.
  if (*changed == 0) return TaskError::not_found(task_id);
  conn.after_commit([task_id] { log::info(kTaskRepoTarget, "Task soft deleted task_id={}", task_id); });
  return std::monostate{};
}

// Soft deletes in one statement and returns how many rows it changed. Ids that are unknown,
// already deleted or out of scope are skipped without an error, and a repeated id counts once: {4,
// 4, 9} with 9 already deleted gives 1.
TaskResult<std::uint64_t> TaskRepository::delete_many_scoped(db::Connection& conn, std::string_view owner_key,
                                                             std::int64_t user_id,
                                                             std::span<const std::int64_t> task_ids) const {
  if (task_ids.empty()) return std::uint64_t{0};
  const auto now = db::encode_field(clock_->now());
  std::string sql = "UPDATE tasks SET deleted_at = ?, updated_at = ? WHERE user_id = ? AND owner_key = ? AND"
                    " deleted_at IS NULL AND id IN (";
  // The same instant is bound twice, for deleted_at and updated_at; the ids follow the scope
  // values.
  std::vector<db::SqlValue> params{now, now, db::SqlValue(user_id), db::SqlValue(std::string(owner_key))};
  for (std::size_t i = 0; i < task_ids.size(); ++i) {
    // Only placeholders enter the text, so three ids give "?, ?, ?" and the ids themselves are
    // bound.
    sql += i == 0 ? "?" : ", ?";
    params.emplace_back(task_ids[i]);
  }
  sql += ")";
  auto changed = db::execute_bound(conn, sql, params);
  if (!changed) return TaskError::database(std::move(changed).error());
  const auto rows = static_cast<std::uint64_t>(*changed);
  if (rows != 0) conn.after_commit([rows] { log::info(kTaskRepoTarget, "Tasks soft deleted rows={}", rows); });
  return rows;
}

// Matches by note and user without an owner key, so tasks whose owner_key is NULL are included.
// Tasks deleted earlier keep their first deleted_at and are not counted.
TaskResult<std::uint64_t> TaskRepository::delete_by_note_id_on(db::Connection& conn, std::int64_t note_id,
                                                               std::int64_t user_id) const {
  auto changed = db::execute_bound(
      conn, "UPDATE tasks SET deleted_at = ? WHERE note_id = ? AND user_id = ? AND deleted_at IS NULL",
      {db::encode_field(clock_->now()), db::SqlValue(note_id), db::SqlValue(user_id)});
  if (!changed) return TaskError::database(std::move(changed).error());
  const auto rows = static_cast<std::uint64_t>(*changed);
  // A note without live tasks logs nothing and returns 0, which is not an error.
  if (rows != 0) {
    conn.after_commit([note_id, rows] {
      log::info(kTaskRepoTarget, "Tasks soft deleted for note note_id={} rows={}", note_id, rows);
    });
  }
  return rows;
}

}  // namespace orlix::tasks
